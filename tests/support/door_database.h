#pragma once

// A door's card database in a directory.

#include <string>
#include <vector>

#include "support/card_fixtures.h"
#include "support/temp_dir.h"

namespace grt::test {

struct CategoryFixture {
  std::string name;  // as listed in the configuration
  Bytes file;        // catK.dat, in either layout
};

// Writes door.cfg listing the categories in order and cat1.dat, cat2.dat, ... beside it.
void writeDoorDatabase(const TempDir& dir, const std::vector<CategoryFixture>& categories);

}  // namespace grt::test
