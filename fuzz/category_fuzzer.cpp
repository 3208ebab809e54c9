// Any bytes as a category file: the scan refuses it, or recognises it as converted, or the
// conversion carries exactly the first `count` active cards over, whole and in order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "cards/category_scan.h"
#include "fuzz_directory.h"
#include "platform/errors.h"
#include "platform/posix/posix_files.h"
#include "support/card_invariant.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace {

using grt::test::Bytes;

// Enough for every path through the scan and the conversion while each run stays quick.
constexpr std::size_t kMaxRecords = 300;

void require(bool condition) {
  if (!condition) std::abort();
}

std::int16_t statusAt(const std::uint8_t* record) {
  return static_cast<std::int16_t>(record[0] | (record[1] << 8));
}

void checkConversion(const Bytes& old, std::int32_t count) {
  Bytes converted = grt::test::fileBytes("cat1.dat");
  require(converted.size() % grt::kNewRecordLength == 0);
  require(converted.size() / grt::kNewRecordLength == static_cast<std::size_t>(count) + 1);
  grt::NewRecordImage header = grt::HeaderRecord{static_cast<std::int16_t>(count)}.encodeNew();
  require(std::equal(header.begin(), header.end(), converted.begin()));

  // The first `count` active cards of the old file, bodies byte for byte, then dates rising.
  std::size_t card = 0;
  for (std::size_t at = grt::kOldRecordLength; card < static_cast<std::size_t>(count);
       at += grt::kOldRecordLength) {
    require(at + grt::kOldRecordLength <= old.size());
    if (statusAt(&old[at]) != grt::kActiveStatus) continue;
    ++card;
    const std::uint8_t* record = &converted[card * grt::kNewRecordLength];
    require(statusAt(record) == grt::kActiveStatus);
    require(std::memcmp(record + 10, &old[at + 2], grt::kCardBodyLength) == 0);
  }
  require(grt::test::dateCodesRise(converted));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxRecords * grt::kOldRecordLength) return -1;
  grt::fuzz::enterFuzzDirectory();
  Bytes old(data, data + size);
  {
    std::ofstream out("cat1.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  grt::PosixFileSystem files;
  // A fixed start, so that every run stamps the same codes.
  grt::test::FakeClock clock{2026, 3, 10, 12, 0, 0};
  grt::CardStamps stamps(clock);
  try {
    grt::ScanResult scan = grt::scanCategories(files, 1);
    const grt::CategoryStatus& category = scan.categories.at(0);
    if (category.layout == grt::CategoryLayout::kOld) {
      grt::convertCategory(files, stamps, category);
      checkConversion(old, category.activeCount);
    }
    require(!files.exists(grt::kTempFileName));
  } catch (const grt::ScanError&) {
    require(grt::test::fileBytes("cat1.dat") == old);
  }
  std::filesystem::remove("cat1.dat");
  return 0;
}
