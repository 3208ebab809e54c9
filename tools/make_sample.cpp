// make-sample DIR: writes a small card database in the door's old layout into DIR, to try
// grtbook-upgrade on: cd DIR && grtbook-upgrade door.cfg

#include <exception>
#include <iostream>

#include "sample_database.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-sample DIR\n";
    return 2;
  }
  try {
    grt::writeSampleDatabase(argv[1]);
  } catch (const std::exception& error) {
    std::cerr << "make-sample: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
