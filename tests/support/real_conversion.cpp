#include "support/real_conversion.h"

#include "cards/category_conversion.h"
#include "cards/category_scan.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt::test {

Bytes realConversion(const Bytes& oldFile, Clock& clock) {
  TempDir work;
  work.writeBytes("cat1.dat", oldFile);
  WorkingDirectory cwd(work.path());
  SystemFileSystem files;
  CardStamps stamps(clock);
  convertCategory(files, stamps, examineCategory(files, 1));
  return work.readBytes("cat1.dat");
}

}  // namespace grt::test
