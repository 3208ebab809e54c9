// Any bytes as the door's configuration file: the reader either yields a configuration that keeps
// its promises or refuses the file with the program's own error; anything else is a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "cards/card_records.h"
#include "fuzz_directory.h"
#include "platform/errors.h"
#include "platform/posix/posix_files.h"
#include "run/door_config.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool hasOuterBlank(const std::string& text, bool leading) {
  return !text.empty() && (leading ? text.front() : text.back()) == ' ';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return -1;
  grt::fuzz::enterFuzzDirectory();
  {
    std::ofstream out("door.cfg", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  grt::PosixFileSystem files;
  try {
    grt::DoorConfig config = grt::loadDoorConfig(files, "door.cfg");
    require(config.categories.size() <= static_cast<std::size_t>(grt::kMaxCategories));
    require(!hasOuterBlank(config.footerLeft, false) && !hasOuterBlank(config.footerRight, false));
    for (const std::string& name : config.categories) {
      require(!name.empty() && !hasOuterBlank(name, true) && !hasOuterBlank(name, false));
      require(name.find('\n') == std::string::npos);
    }
  } catch (const grt::DataError&) {
  } catch (const grt::OsError&) {
  }
  return 0;
}
