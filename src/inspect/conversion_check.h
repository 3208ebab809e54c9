#pragma once

// grtbook-inspect --compare OLD NEW: proof that NEW is exactly the conversion of OLD, so that an
// operator can delete the backup knowing that every card came through. Nothing is ever written.

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"

namespace grt {

// The verdict on one category file: carried, or the first difference found.
struct FileCheck {
  bool carried = false;
  std::string line;  // "cat1.dat: all 12 cards carried", without a line end
};

// OLD and NEW do not name something that can be compared: a file and a directory, or a directory
// holding no category file in the old layout, whose files NEW holds unchanged.
class CompareUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Checks that NEW, a category file, is exactly the conversion of OLD: a converted file whose
// header counts the cards OLD's header counts, holding OLD's first `count` active cards in their
// order, body byte for byte, each active with a valid date code, the codes rising, and nothing
// else. An OLD that was already converted when it was backed up must be NEW byte for byte, date
// codes included. A NEW that is missing, cut short or unreadable never passes. Active cards of
// OLD behind its header's count, which the door does not show and the conversion does not carry,
// are named on the file's line whatever its verdict. Two directories are compared file by file:
// every category file of OLD (catK.dat, found as the converter finds it) against NEW's file of
// the same number. One line per file; no line holds a control byte.
//
// The way back is found from the layouts: when OLD is a converted file (or directory) and NEW is
// in the old layout, NEW is checked to be exactly the downgrade of OLD: a header counting OLD's
// active cards, blank behind its count, then each of those cards in order, body byte for byte,
// and nothing else. A directory's categories that OLD already holds in the old layout are the
// ones the downgrade skipped.
std::vector<FileCheck> compareConversion(FileSystem& files, const std::string& oldPath,
                                         const std::string& newPath);

}  // namespace grt
