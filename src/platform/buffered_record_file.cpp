/*
 * Keeps one read-ahead window and one run of consecutive pending writes, each at most
 * bufferLength_ bytes. A read first flushes pending writes, then reuses the window when the whole
 * record lies inside it and otherwise refills from that record's offset. A write empties the
 * window and either extends the run or flushes it and starts a new one. flushWrites loops over
 * writeAt until every byte is taken and clears the buffer even when a write fails, so a failed run
 * is never retried.
 */
#include "platform/buffered_record_file.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"
#include "platform/record_positions.h"

namespace grt {

BufferedRecordFile::BufferedRecordFile(int recordLength)
    : recordLength_(recordLength),
      bufferLength_(std::max<std::size_t>(1, kRecordBufferBytes / recordLength) * recordLength) {}

void BufferedRecordFile::read(std::int32_t n, std::span<std::uint8_t> record) {
  readLeading(n, record, record.size());
}

void BufferedRecordFile::readLeading(std::int32_t n, std::span<std::uint8_t> record,
                                     std::size_t leading) {
  const std::int64_t offset = recordOffset(name(), n, record.size(), recordLength_);
  flushWrites();
  if (offset < readStart_ || offset + recordLength_ > readEnd()) fillReadBuffer(n, offset);
  // After a refill, a window still short of the record means the file ends inside it.
  if (offset + recordLength_ > readEnd()) throw endsBeforeRecord(name(), n, recordLength_);
  // leading may exceed the record's span; the min keeps the copy inside it.
  std::memcpy(record.data(), readBuffer_.data() + (offset - readStart_),
              std::min(leading, record.size()));
}

void BufferedRecordFile::write(std::int32_t n, std::span<const std::uint8_t> record) {
  const std::int64_t offset = recordOffset(name(), n, record.size(), recordLength_);
  readLength_ = 0;  // what was read ahead may now be stale
  const bool follows = !writeBuffer_.empty() &&
                       offset == writeStart_ + static_cast<std::int64_t>(writeBuffer_.size());
  // A run that would overflow the buffer is flushed first, so the buffer never holds more than
  // bufferLength_ bytes.
  if (!follows || writeBuffer_.size() + record.size() > bufferLength_) {
    flushWrites();
    writeBuffer_.reserve(bufferLength_);
    writeStart_ = offset;
    writeFirstRecord_ = n;
  }
  writeBuffer_.insert(writeBuffer_.end(), record.begin(), record.end());
  if (writeBuffer_.size() >= bufferLength_) flushWrites();
}

void BufferedRecordFile::sync() {
  flushWrites();
  syncWritten();
}

void BufferedRecordFile::close() {
  try {
    flushWrites();
  } catch (const OsError&) {
    closeFile();
    throw;
  }
  closeFile();
}

void BufferedRecordFile::flushWrites() {
  std::size_t done = 0;
  try {
    while (done < writeBuffer_.size()) {
      done += writeAt(writeStart_ + static_cast<std::int64_t>(done),
                      std::span<const std::uint8_t>(writeBuffer_).subspan(done), writeFirstRecord_);
    }
  } catch (const OsError&) {
    writeBuffer_.clear();
    throw;
  }
  writeBuffer_.clear();
}

void BufferedRecordFile::flushBeforeDrop() noexcept {
  try {
    flushWrites();
  } catch (const OsError&) {
    // The failure that dropped the file is the one being reported.
  }
}

void BufferedRecordFile::fillReadBuffer(std::int32_t n, std::int64_t offset) {
  readBuffer_.resize(bufferLength_);  // allocated once, on the first read
  readLength_ = 0;
  std::size_t done = 0;
  while (done < bufferLength_) {
    const std::size_t got = readAt(offset + static_cast<std::int64_t>(done),
                                   std::span<std::uint8_t>(readBuffer_).subspan(done), n);
    // A zero return is the end of the file: the window stays short, and readEnd marks where the
    // file ends.
    if (got == 0) break;
    done += got;
  }
  readLength_ = done;
  readStart_ = offset;
}

}  // namespace grt
