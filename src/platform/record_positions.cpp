/*
 * Works out where a numbered record lies in a file of fixed-length records, and builds the
 * messages for failed record transfers.
 */
#include "platform/record_positions.h"

#include <cerrno>

namespace grt {

std::int64_t recordOffset(const std::string& fileName, std::int32_t n, std::size_t transferLength,
                          int recordLength) {
  if (n < 1 || transferLength != static_cast<std::size_t>(recordLength)) {
    throw OsError("transfer", fileName, EINVAL, atRecord(n));
  }
  // With 512-byte records, record 2 begins at byte 512; the multiplication is done in 64 bits.
  return static_cast<std::int64_t>(n - 1) * recordLength;
}

std::string atRecord(std::int32_t n) { return "at record " + std::to_string(n); }

DataError endsBeforeRecord(const std::string& fileName, std::int32_t n, int recordLength) {
  return DataError(fileName, "ends before the end of record " + std::to_string(n) +
                                 " (a record is " + std::to_string(recordLength) + " bytes)");
}

}  // namespace grt
