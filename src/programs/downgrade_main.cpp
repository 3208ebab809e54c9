// grtbook-downgrade CONFIG-FILE: converts the card files back to the 594-byte layout.

#include "run/program_entry.h"

int main(int argc, char** argv) { return grt::runProgram(argc, argv, grt::Direction::kDowngrade); }
