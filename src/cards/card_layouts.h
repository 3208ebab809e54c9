#pragma once

// What a category file is: the one reading of both layouts that every part of the program uses,
// the scans of both programs, the inspector and the comparison, so that none of them takes a file
// for something another would refuse.
//
// - The old layout (door up to 1.3): whole 594-byte records, a header counting 0 cards or more,
//   and behind it at least as many active cards as it counts. The header's other bytes are not
//   judged.
// - The new layout (door 1.4): whole 602-byte records, a header whose date code is eight zero
//   bytes, counting 0 cards or more, and behind it at least as many active cards as it counts,
//   each of the counted ones with a date code that is a real date and time. The header's text is
//   not judged: the conversion writes it blank, the door may not. Records the door has made
//   inactive may stand anywhere.
// - In either layout, active cards behind the counted ones are allowed: the door does not show
//   them and no conversion carries them.
// - A file in neither layout is refused, naming what is wrong. A file in both (whole records of
//   both lengths, which only a few lengths allow) is refused too: nothing tells which it is.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cards/direction.h"
#include "platform/files.h"

namespace grt {

enum class CategoryLayout {
  kOld,        // 594-byte records: the upgrade converts them, the downgrade leaves them
  kConverted,  // 602-byte records: the downgrade converts them back, the upgrade leaves them
};

// The layout a run in `direction` converts from, and the one it writes.
CategoryLayout layoutConvertedFrom(Direction direction);
CategoryLayout layoutConvertedTo(Direction direction);

// The length of the layout's records: 594 bytes for the old one, 602 for the converted one.
int layoutRecordLength(CategoryLayout layout);

// How far a file is read: far enough to know whether it is in the layout (what a scan needs), or
// every record (what the inspector shows).
enum class ReadExtent { kUntilDecided, kWhole };

// A file read in one layout.
struct LayoutReading {
  std::optional<std::string> problem;  // why the file is not in the layout; nullopt when it is
  bool wholeRecords = false;  // the file is whole records of the layout's length, at least one
  std::int32_t count = 0;     // the header's: the cards the door shows and a conversion carries
  // Known of every record only when read with ReadExtent::kWhole:
  std::int64_t inactiveRecords = 0;  // records behind the header whose status is not 1
  std::int32_t uncountedCards = 0;   // active cards behind the counted ones
  // The new layout only: exactly what the conversion writes, a blank header and the counted
  // cards, all active, and nothing else.
  bool asConverted = false;
};

// Reads `file`, `size` bytes opened with the length of the layout's records.
LayoutReading readOldLayout(RecordFile& file, std::int64_t size, ReadExtent extent);
LayoutReading readNewLayout(RecordFile& file, std::int64_t size, ReadExtent extent);

// Opens the file being read with the given record length.
using RecordFileOpener = std::function<std::unique_ptr<RecordFile>(int recordLength)>;

// A file found in one layout, and how it reads in it.
struct CardFileReading {
  CategoryLayout layout = CategoryLayout::kOld;
  LayoutReading reading;
  FileInfo info;  // the file as it was opened
};

// Reads the file in both layouts. Throws DataError naming it as fileName unless it is in exactly
// one; the reason is given in the terms of the layout `direction` converts from, with the other
// layout's where the file is whole records of that one.
CardFileReading readCardFile(const RecordFileOpener& open, const std::string& fileName,
                             Direction direction, ReadExtent extent);

// The same in its two steps, for a reader that learns only later which direction words a refusal:
// the file read in both layouts, and then which one it is in.
struct BothLayouts {
  LayoutReading old;
  LayoutReading converted;
  FileInfo info;  // the file as it was opened
};
BothLayouts readBothLayouts(const RecordFileOpener& open, ReadExtent extent);
CardFileReading cardFileIn(const BothLayouts& layouts, const std::string& fileName,
                           Direction direction);

// The same for the file of that name, opened through `files`.
CardFileReading readCardFile(FileSystem& files, const std::string& fileName, Direction direction,
                             ReadExtent extent);

}  // namespace grt
