/*
 * Writes a category file for each fixture and a door.cfg naming them in the same order.
 */
#include "support/door_database.h"

#include "cards/card_records.h"
#include "support/door_config_text.h"

namespace grt::test {

void writeDoorDatabase(const TempDir& dir, const std::vector<CategoryFixture>& categories) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < categories.size(); ++i) {
    names.push_back(categories[i].name);
    // Fixture i goes to file number i+1, so the vector's order sets both the file numbers and the
    // order of names in the configuration.
    dir.writeBytes(categoryFileName(static_cast<int>(i) + 1), categories[i].file);
  }
  dir.writeText("door.cfg", doorConfigText("Test BBS", "Since 1993", names));
}

}  // namespace grt::test
