// Record files read ahead and write behind in buffers of many records, the same on every system:
// whatever the buffers hold, a read gives the file's own bytes as they are after the last write,
// never zeros or stale ones, and fails unless the record lies wholly inside the file.

#include "platform/buffered_record_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kLength = 594;
constexpr int kPerBuffer = static_cast<int>(kRecordBufferBytes) / kLength;

// Record n's bytes, each record its own and each of its bytes too, so that a record read from the
// wrong place, or half of it from its neighbour, shows; `version` tells a rewrite from the first.
Bytes recordFor(int n, int version = 0) {
  Bytes record(kLength);
  for (int i = 0; i < kLength; ++i) {
    record[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n * 7 + i + version * 101);
  }
  return record;
}

// Records 1 to `records`, then `tail` bytes of one more.
Bytes fileOf(int records, std::size_t tail = 0) {
  Bytes bytes;
  for (int n = 1; n <= records; ++n) {
    const Bytes record = recordFor(n);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  const Bytes part = recordFor(records + 1);
  bytes.insert(bytes.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(tail));
  return bytes;
}

class BufferedRecordFileTest : public ::testing::Test {
 protected:
  std::shared_ptr<Directory> folder() { return files.openDirectory(dir.path().string()); }
  // An owner the new file may be given on any system, by any user: the one of the directory
  // this process created.
  FileOwner owner() { return files.examine(dir.path().string()).owner; }

  test::TempDir dir;
  SystemFileSystem files;
};

// A buffer holds whole records from the one asked for on; a record just past its end, just before
// its start, or at the end of the file is read afresh, in whatever order they are asked for.
TEST_F(BufferedRecordFileTest, ReadsOnEitherSideOfTheBufferGiveEachRecordsOwnBytes) {
  constexpr int kRecords = 2 * kPerBuffer + 3;
  dir.writeBytes("cat1.dat", fileOf(kRecords));
  const std::vector<std::vector<int>> orders = {
      {1, kPerBuffer, kPerBuffer + 1, 2 * kPerBuffer, 2 * kPerBuffer + 1, kRecords},
      {3, kPerBuffer + 2, kPerBuffer + 3, 2, 1, kRecords, kRecords - 1},
      {kRecords, 1, kRecords, kPerBuffer + 1, kPerBuffer},
  };
  for (const std::vector<int>& order : orders) {
    auto file = files.openRecordFile(dir.file("cat1.dat"), kLength);
    Bytes record(kLength);
    for (int n : order) {
      file->read(n, record);
      EXPECT_EQ(record, recordFor(n))
          << "record " << n << " after " << ::testing::PrintToString(order);
    }
    EXPECT_THROW(file->read(kRecords + 1, record), DataError);
    file->close();
  }
}

// A record read (and so in the read buffer), then written, then read again gives what was
// written; so do its neighbours' reads their own bytes, and the file holds every write in place.
TEST_F(BufferedRecordFileTest, AReadAfterAWriteSeesTheWriteAndNotTheBufferedBytes) {
  constexpr int kRecords = kPerBuffer + 2;
  auto file = folder()->createRecordFile("grtbook.tmp", kLength, 0644, owner());
  for (int n = 1; n <= kRecords; ++n) file->write(n, recordFor(n));
  Bytes record(kLength);
  file->read(1, record);
  EXPECT_EQ(record, recordFor(1));
  for (int n : {1, 2, kPerBuffer, kRecords}) {
    file->write(n, recordFor(n, 1));
    file->read(n, record);
    EXPECT_EQ(record, recordFor(n, 1)) << "record " << n << " as rewritten";
  }
  file->read(3, record);
  EXPECT_EQ(record, recordFor(3));
  EXPECT_EQ(file->info().size, static_cast<std::int64_t>(kRecords) * kLength);
  file->close();

  Bytes expected;
  for (int n = 1; n <= kRecords; ++n) {
    const bool rewritten = n == 1 || n == 2 || n == kPerBuffer || n == kRecords;
    const Bytes one = recordFor(n, rewritten ? 1 : 0);
    expected.insert(expected.end(), one.begin(), one.end());
  }
  EXPECT_EQ(dir.readBytes("grtbook.tmp"), expected);
}

// The end of the file inside a record: the whole records before it are read, and that record,
// whether the buffer reaches it from afar or it is the first asked for, is refused by number.
TEST_F(BufferedRecordFileTest, AFileThatEndsInsideARecordGivesTheWholeOnesAndRefusesThatOne) {
  constexpr int kWhole = kPerBuffer + 1;
  dir.writeBytes("cat1.dat", fileOf(kWhole, 100));
  dir.writeBytes("cat2.dat", fileOf(0, kLength - 1));
  const std::string refusal = "' ends before the end of record " + std::to_string(kWhole + 1) +
                              " (a record is " + std::to_string(kLength) + " bytes)";
  for (int first : {1, kPerBuffer, kWhole}) {
    auto file = files.openRecordFile(dir.file("cat1.dat"), kLength);
    Bytes record(kLength);
    file->read(first, record);
    file->read(kWhole, record);
    EXPECT_EQ(record, recordFor(kWhole)) << "after record " << first;
    try {
      file->read(kWhole + 1, record);
      ADD_FAILURE() << "the cut record was read, after record " << first;
    } catch (const DataError& error) {
      EXPECT_EQ(std::string(error.what()), "'" + dir.file("cat1.dat") + refusal);
    }
    file->close();
  }
  auto file = files.openRecordFile(dir.file("cat2.dat"), kLength);
  Bytes record(kLength);
  EXPECT_THROW(file->read(1, record), DataError) << "a file shorter than one record";
  file->close();
}

// A read of a record's first bytes alone (a card's status, to count it) gives those bytes of that
// record and is as strict as a whole read: a record the file ends inside is refused all the same,
// whichever record the buffer was filled from.
TEST_F(BufferedRecordFileTest, AReadOfTheLeadingBytesIsAsStrictAsAWholeOne) {
  constexpr int kWhole = kPerBuffer + 1;
  dir.writeBytes("cat1.dat", fileOf(kWhole, kLength - 2));
  for (int first : {1, kWhole}) {
    auto file = files.openRecordFile(dir.file("cat1.dat"), kLength);
    Bytes record(kLength, 0xEE);
    file->readLeading(first, record, 2);
    EXPECT_EQ(record[0], recordFor(first)[0]);
    EXPECT_EQ(record[1], recordFor(first)[1]);
    file->readLeading(kWhole, record, 2);
    EXPECT_EQ(record[0], recordFor(kWhole)[0]);
    EXPECT_EQ(record[1], recordFor(kWhole)[1]);
    EXPECT_THROW(file->readLeading(kWhole + 1, record, 2), DataError)
        << "a record cut two bytes short, after record " << first;
    file->close();
  }
}

// Writes out of order and reads between them: every record reaches the file whole and in place.
TEST_F(BufferedRecordFileTest, BufferedRecordsReachTheFileWholeAndInPlace) {
  constexpr int kRecords = 3 * kPerBuffer + 7;
  auto file = folder()->createRecordFile("cat1.dat", kLength, 0644, owner());
  for (int n = 1; n <= kRecords; ++n) {
    if (n == 5) continue;  // written last, behind the others
    file->write(n, recordFor(n));
  }
  Bytes back(kLength);
  file->read(kRecords, back);
  EXPECT_EQ(back, recordFor(kRecords));
  file->write(5, recordFor(5));
  file->read(5, back);
  EXPECT_EQ(back, recordFor(5));
  file->close();
  EXPECT_EQ(dir.readBytes("cat1.dat"), fileOf(kRecords));

  auto reader = files.openRecordFile(dir.file("cat1.dat"), kLength);
  for (int n : {1, kRecords, 2, kPerBuffer + 1, kRecords - 1, 3}) {
    reader->read(n, back);
    EXPECT_EQ(back, recordFor(n)) << "record " << n;
  }
  EXPECT_THROW(reader->read(kRecords + 1, back), DataError);
  reader->close();
}

}  // namespace
}  // namespace grt
