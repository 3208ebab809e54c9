// Any bytes as a category file, taken back by the downgrade: the scan refuses it and it stays as
// it was, or finds it old and it stays as it was, or the downgrade writes exactly the header's
// count and the first `count` active cards, whole and in order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "cards/category_scan.h"
#include "cards/date_code.h"
#include "fuzz_directory.h"
#include "platform/posix/posix_files.h"
#include "support/card_fixtures.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace {

using grt::test::Bytes;

// Enough for every path through the scan and the downgrade while each run stays quick.
constexpr std::size_t kMaxRecords = 300;

void require(bool condition) {
  if (!condition) std::abort();
}

std::int16_t statusAt(const std::uint8_t* record) {
  return static_cast<std::int16_t>(record[0] | (record[1] << 8));
}

void checkDowngrade(const Bytes& converted, std::int32_t count) {
  const Bytes back = grt::test::fileBytes("cat1.dat");
  require(back.size() == (static_cast<std::size_t>(count) + 1) * grt::kOldRecordLength);
  const grt::OldRecordImage header =
      grt::HeaderRecord{static_cast<std::int16_t>(count)}.encodeOld();
  require(std::equal(header.begin(), header.end(), back.begin()));
  // The header the downgrade read had a zero date code; the first `count` active cards follow,
  // each with a valid date code, bodies byte for byte.
  require(std::all_of(converted.begin() + 2, converted.begin() + 10,
                      [](std::uint8_t b) { return b == 0; }));
  std::size_t card = 0;
  for (std::size_t at = grt::kNewRecordLength; card < static_cast<std::size_t>(count);
       at += grt::kNewRecordLength) {
    require(at + grt::kNewRecordLength <= converted.size());
    if (statusAt(&converted[at]) != grt::kActiveStatus) continue;
    ++card;
    double code = 0;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
      bits |= static_cast<std::uint64_t>(converted[at + 2 + i]) << (8 * i);
    std::memcpy(&code, &bits, sizeof code);
    require(grt::readDateCode(code).has_value());
    const std::uint8_t* record = &back[card * grt::kOldRecordLength];
    require(statusAt(record) == grt::kActiveStatus);
    require(std::memcmp(record + 2, &converted[at + 10], grt::kCardBodyLength) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxRecords * grt::kNewRecordLength) return -1;
  grt::fuzz::enterFuzzDirectory();
  const Bytes file(data, data + size);
  {
    std::ofstream out("cat1.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  grt::PosixFileSystem files;
  try {
    const grt::ScanResult scan = grt::scanCategories(files, 1, grt::Direction::kDowngrade);
    const grt::CategoryStatus& category = scan.categories.at(0);
    if (category.layout == grt::CategoryLayout::kConverted) {
      grt::test::FakeClock unused{2026, 1, 1, 0, 0, 0};  // the way back reads no clock
      grt::CardStamps stamps(unused);
      grt::convertCategory(files, stamps, category);
      checkDowngrade(file, category.activeCount);
      // The upgrade's scan reads the result as the old file it is.
      const grt::ScanResult again = grt::scanCategories(files, 1);
      require(again.categories.at(0).layout == grt::CategoryLayout::kOld);
      require(again.totalActive == category.activeCount);
    } else {
      require(grt::test::fileBytes("cat1.dat") == file);
    }
    require(!files.exists(grt::kTempFileName));
  } catch (const grt::ScanError&) {
    require(grt::test::fileBytes("cat1.dat") == file);
  }
  std::filesystem::remove("cat1.dat");
  return 0;
}
