// grtbook-upgrade CONFIG-FILE: converts the card files up to the 602-byte layout.

#include "run/program_entry.h"

int main(int argc, char** argv) { return grt::runProgram(argc, argv, grt::Direction::kUpgrade); }
