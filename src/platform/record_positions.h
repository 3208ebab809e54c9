#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/errors.h"

namespace grt {

// Where record n of a file of recordLength-byte records begins. Fails, naming the file and the
// record, unless n counts from 1 and the transfer moves exactly one whole record.
std::int64_t recordOffset(const std::string& fileName, std::int32_t n, std::size_t transferLength,
                          int recordLength);

// "at record 7": which transfer of a record file failed, for an OsError's detail.
std::string atRecord(std::int32_t n);

// The error for a file that ends inside record n, or before it.
DataError endsBeforeRecord(const std::string& fileName, std::int32_t n, int recordLength);

}  // namespace grt
