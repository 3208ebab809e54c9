#include "support/door_database.h"

#include "cards/card_records.h"

namespace grt::test {

void writeDoorDatabase(const TempDir& dir, const std::vector<CategoryFixture>& categories) {
  std::string config =
      "C:\\PCB\\GRTBOOK\r\nTest BBS\r\n3\r\n4\r\n5\r\nSince 1993\r\n7\r\n8\r\n9\r\n";
  for (std::size_t i = 0; i < categories.size(); ++i) {
    config += categories[i].name + "\r\n";
    dir.writeBytes(categoryFileName(static_cast<int>(i) + 1), categories[i].file);
  }
  dir.writeText("door.cfg", config);
}

}  // namespace grt::test
