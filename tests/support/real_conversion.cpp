/*
 * Converts a category file's bytes by writing them as cat1.dat in a temporary directory, switching
 * the working directory there, running the real scan and conversion of category 1, and reading the
 * file back. Upgrade and downgrade share this one path.
 */
#include "support/real_conversion.h"

#include "cards/category_conversion.h"
#include "cards/category_scan.h"
#include "support/fake_clock.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt::test {

namespace {

Bytes converted(const Bytes& file, Clock& clock, Direction direction) {
  TempDir work;
  work.writeBytes("cat1.dat", file);
  WorkingDirectory cwd(work.path());
  SystemFileSystem files;
  CardStamps stamps(clock);
  // The scan finds category 1, the file written above, through the working directory set by cwd.
  convertCategory(files, stamps, scanCategory(files, 1, direction));
  return work.readBytes("cat1.dat");
}

}  // namespace

Bytes realConversion(const Bytes& oldFile, Clock& clock) {
  return converted(oldFile, clock, Direction::kUpgrade);
}

Bytes realDowngrade(const Bytes& convertedFile) {
  FakeClock unused{2026, 1, 1, 0, 0, 0};  // the way back reads no clock
  return converted(convertedFile, unused, Direction::kDowngrade);
}

}  // namespace grt::test
