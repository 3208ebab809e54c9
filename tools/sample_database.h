#pragma once

// A small card database in the door's old layout, to try the upgrade on: a door configuration and
// its category files.

#include <filesystem>

namespace grt {

// Writes door.cfg and cat1.dat.. into the directory, creating it if needed and replacing files of
// those names. Other files in it are left alone.
void writeSampleDatabase(const std::filesystem::path& directory);

}  // namespace grt
