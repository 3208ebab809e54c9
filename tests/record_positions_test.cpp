/*
 * Checks recordOffset and endsBeforeRecord. Record numbers start at 1, and record n starts at
 * (n-1) times the record length, computed in 64 bits. A record number below 1, or a transfer
 * length other than one whole record, throws OsError with the EINVAL text. endsBeforeRecord builds
 * a DataError naming the file, the record cut short and the record length.
 */
#include "platform/record_positions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

namespace grt {
namespace {

TEST(RecordPositionsTest, RecordNBeginsAfterNMinusOneWholeRecords) {
  EXPECT_EQ(recordOffset("cat1.dat", 1, 602, 602), 0);
  EXPECT_EQ(recordOffset("cat1.dat", 3, 594, 594), 2 * 594);
  // Past 4 GiB, where a 32-bit product would wrap.
  const std::int32_t last = std::numeric_limits<std::int32_t>::max();
  // (2147483647 - 1) * 602 is about 1.29e12, well beyond 32 bits.
  EXPECT_EQ(recordOffset("cat1.dat", last, 602, 602), std::int64_t{last - 1} * 602);
}

TEST(RecordPositionsTest, ATransferOfAnythingButOneWholeNumberedRecordIsRefused) {
  struct Case {
    std::int32_t n;
    std::size_t transferLength;
  };
  // The refused cases are record 0, record -1, one byte short of a record, and two records at
  // once.
  for (const Case& c : {Case{0, 602}, Case{-1, 602}, Case{1, 601}, Case{1, 1204}}) {
    try {
      recordOffset("cat1.dat", c.n, c.transferLength, 602);
      ADD_FAILURE() << "record " << c.n << ", " << c.transferLength << " bytes";
    } catch (const OsError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot transfer 'cat1.dat' at record " +
                                               std::to_string(c.n) + ": " + std::strerror(EINVAL));
    }
  }
}

TEST(RecordPositionsTest, AShortFileSaysWhichRecordItCutsAndHowLongOneIs) {
  const DataError error = endsBeforeRecord("cat1.dat", 4, 594);
  EXPECT_EQ(std::string(error.what()),
            "'cat1.dat' ends before the end of record 4 (a record is 594 bytes)");
}

}  // namespace
}  // namespace grt
