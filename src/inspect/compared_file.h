#pragma once

// A category file as --compare reads it: opened once and read in both layouts before the
// comparison knows its direction, then handed on. Its layout, its verdict and its records are all
// taken from that one open file, so that a name changed meanwhile cannot make one line speak of
// two files.

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "cards/card_layouts.h"
#include "cards/direction.h"
#include "platform/files.h"

namespace grt {

struct ComparedFile {
  std::string name;                  // as the lines name it
  std::unique_ptr<RecordFile> file;  // the open file; null when it could not be opened or read
  BothLayouts layouts;               // how it reads in each layout
  std::exception_ptr failure;        // why it could not be opened or read

  // The layout it is in; nullopt when it is in neither or both, or could not be read.
  std::optional<CategoryLayout> layout() const;
  // What it is, a refusal worded for `direction`: throws as readCardFile does.
  CardFileReading reading(Direction direction) const;
  // Its records of that length, through a second handle on the one open file; throws why it
  // could not be read.
  std::unique_ptr<RecordFile> records(int recordLength) const;
};

// Opens the file of that name and reads it in both layouts, every record of it. Never throws for
// the file: what went wrong is kept for the line that speaks of it.
ComparedFile readComparedFile(FileSystem& files, const std::string& name);

}  // namespace grt
