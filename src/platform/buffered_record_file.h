#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/files.h"

namespace grt {

// How many bytes a record file reads ahead or collects before writing, rounded down to whole
// records: one system call moves about four hundred card records, in pieces no smaller than cat's.
inline constexpr std::size_t kRecordBufferBytes = 256 * 1024;

// A record file's records, placed, buffered and checked the same way on every system, over the
// reads and writes at an offset that each system does its own way.
//
// Records are small (a few hundred bytes) and the program walks its files front to back, so a
// system call per record would cost more than the work done on it. Reads fetch a buffer of whole
// records ahead; writes of consecutive records collect in a buffer that goes out in one call when
// it is full, before any read, sync or close, and when the next write is not the one right behind
// it. A write forgets what was read ahead, so a read never sees a byte older than the last write.
class BufferedRecordFile : public RecordFile {
 public:
  explicit BufferedRecordFile(int recordLength);

  // Fails unless record n lies wholly inside the file: never yields zeros or stale bytes.
  void read(std::int32_t n, std::span<std::uint8_t> record) final;
  void readLeading(std::int32_t n, std::span<std::uint8_t> record, std::size_t leading) final;
  void write(std::int32_t n, std::span<const std::uint8_t> record) final;
  void sync() final;
  // The file is closed even when what was collected cannot be written; that failure is thrown.
  void close() final;

 protected:
  // Sends the collected writes to the file, as one write; an error names the first of their
  // records. Called before anything that asks the system about the file (its size, its
  // attributes, a second handle on it).
  void flushWrites();
  // For the destructor of each system's file: a file dropped without close() (on a failure path)
  // still gets what was written to it. A failure here is dropped: the failure that dropped the
  // file is the one being reported.
  void flushBeforeDrop() noexcept;

  // Reads bytes at the offset, as many as one system call brings; 0 at the end of the file.
  // Throws OsError with atRecord(record) as its detail.
  virtual std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> bytes,
                             std::int32_t record) = 0;
  // Writes bytes at the offset, as many as one system call takes (at least one); throws as
  // readAt does.
  virtual std::size_t writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes,
                              std::int32_t record) = 0;
  // Forces what was written to stable storage.
  virtual void syncWritten() = 0;
  virtual void closeFile() = 0;

 private:
  // Reads as many whole records as the buffer holds, from record n on, stopping early only at the
  // end of the file.
  void fillReadBuffer(std::int32_t n, std::int64_t offset);
  std::int64_t readEnd() const { return readStart_ + static_cast<std::int64_t>(readLength_); }

  int recordLength_;
  std::size_t bufferLength_;  // a whole number of records
  std::vector<std::uint8_t> readBuffer_;
  std::size_t readLength_ = 0;  // how much of readBuffer_ holds the file's bytes
  std::int64_t readStart_ = 0;
  std::vector<std::uint8_t> writeBuffer_;
  std::int64_t writeStart_ = 0;
  std::int32_t writeFirstRecord_ = 0;
};

}  // namespace grt
