#pragma once

// grtbook-inspect --compare OLD NEW: proof that NEW is exactly the conversion of OLD, so that an
// operator can delete the backup knowing that every card came through. Nothing is ever written.

#include <stdexcept>
#include <string>
#include <vector>

#include "inspect/pair_proof.h"
#include "platform/files.h"

namespace grt {

// OLD and NEW do not name something that can be compared: a file and a directory, or a directory
// holding no category file in the old layout, whose files NEW holds unchanged.
class CompareUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Checks that NEW, a category file, is exactly the conversion of OLD, as provePair says. Two
// directories are compared file by file: every category file of OLD (catK.dat, found as the
// converter finds it) against NEW's file of the same number. One line per file; no line holds a
// control byte. Every file is read once, before any is proven.
//
// The direction is found from the layouts: when OLD is a converted file (or directory) and NEW is
// in the old layout, NEW is checked to be exactly the downgrade of OLD. A directory's categories
// that OLD already holds in the layout the conversion writes are the ones it skipped.
std::vector<FileCheck> compareConversion(FileSystem& files, const std::string& oldPath,
                                         const std::string& newPath);

// The same, with what the lines alone do not say.
struct Comparison {
  Direction direction = Direction::kUpgrade;  // the way NEW was checked to follow from OLD
  std::vector<FileCheck> checks;
  // NEW holds categories in both layouts where OLD's were all in the one the conversion converts
  // from: some converted, some not yet. A run was stopped there (or one the other way), and no
  // comparison can pass until it is run again.
  bool stoppedRun = false;
};
Comparison compareBoth(FileSystem& files, const std::string& oldPath, const std::string& newPath);

// "'door' holds categories in both layouts: a run was stopped here: run grtbook-upgrade again,
// then compare", for a comparison of NEW in `direction` that found a stopped run.
std::string stoppedRunNote(const std::string& newPath, Direction direction);

}  // namespace grt
