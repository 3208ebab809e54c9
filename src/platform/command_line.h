#pragma once

#include <string>

namespace grt {

// The command line after the program name, as one text: the arguments joined by single blanks,
// with the blanks before the first character dropped. It names one file, taken whole, so
// "my door.cfg" may come as one argument or as two. There are no options. Empty when nothing
// but blanks follows the program name.
std::string commandTail(int argc, const char* const* argv);

}  // namespace grt
