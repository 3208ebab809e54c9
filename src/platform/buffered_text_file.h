#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/files.h"

namespace grt {

// A text file's lines, cut the same way on every system out of the bytes that each system reads
// its own way. A buffer's worth is read at a time, since a configuration file is read a line at a
// time and a system call per byte would be wasteful.
class BufferedTextFile : public TextFile {
 public:
  // Fails with "ends before the line that was asked for" when no line remains.
  TextLine readLine(std::size_t longest) final;
  bool atEnd() final;

 protected:
  // Reads the file's next bytes into `buffer`, as many as one read brings; 0 at the end of the
  // file. Throws OsError when the read fails.
  virtual std::size_t readSome(std::span<std::uint8_t> buffer) = 0;

 private:
  // Refills the buffer; false at the end of the file.
  bool fill();

  std::array<std::uint8_t, 65536> buffer_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

}  // namespace grt
