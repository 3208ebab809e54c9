#pragma once

// The door's configuration file as the tests write it.

#include <string>
#include <vector>

namespace grt::test {

// Lines 1 to 9 of a door configuration, the captions in lines 2 and 6, then one line per
// category name.
std::vector<std::string> doorConfigLines(const std::string& footerLeft,
                                         const std::string& footerRight,
                                         const std::vector<std::string>& categories);

// The lines as a file holds them, each followed by lineEnd; the last one only when lastLineEnded.
std::string configFileText(const std::vector<std::string>& lines,
                           const std::string& lineEnd = "\r\n", bool lastLineEnded = true);

// A whole configuration with CR LF line ends, as the door writes it.
std::string doorConfigText(const std::string& footerLeft, const std::string& footerRight,
                           const std::vector<std::string>& categories);

}  // namespace grt::test
