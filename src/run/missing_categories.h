#pragma once

// The messages for category files that are not there, which say where the program looked and
// what the operator can do: the usual cause is a run from another directory than the door's.

#include <string>
#include <vector>

#include "cards/category_scan.h"
#include "run/door_config.h"

namespace grt {

// The categories, numbered from 1, of which the current directory holds no file.
// `listing` is the current directory's, as listed once for the run.
std::vector<int> missingCategories(FileSystem& files, const DirectoryListing& listing, int n);

// Throws one message, when the current directory holds not one of the configuration's category
// files, that names the directory searched and says that the program runs in the door's
// directory; a message for each missing file would only repeat "No such file" n times.
void refuseWhenNoCategoryIsHere(FileSystem& files, const std::vector<int>& missing,
                                const DoorConfig& config, const std::string& configuration);

// The scan's problems, with the line of each missing category file naming its category and the
// configuration file that names it.
ScanError withMissingNamed(const ScanError& error, const std::vector<int>& missing,
                           const DoorConfig& config, const std::string& configuration);

}  // namespace grt
