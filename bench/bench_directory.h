#pragma once

#include <filesystem>
#include <string>

namespace grt::bench {

// A directory under the system's temporary directory that holds every file of one benchmark run.
// Each benchmark works in a subdirectory of its own; everything is removed when the run ends.
std::filesystem::path benchDirectory(const std::string& subdirectory);

// Removes the run's directory and everything in it (also done at exit).
void removeBenchDirectory();

}  // namespace grt::bench
