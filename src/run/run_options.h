#pragma once

// The options a program takes in front of the configuration file's name.

#include <string>
#include <vector>

#include "cards/direction.h"

namespace grt {

struct RunOptions {
  // grtbook-upgrade --backdate: the cards take the codes of the seconds before the operator's key
  // instead of waiting for a second of their own each.
  bool backdate = false;
};

// Takes the options off the front of the arguments after the program's name and returns them;
// what is left names the configuration file. Only the upgrade has one, --backdate, and only as
// the first argument: a file of that name is still reachable as ./--backdate.
RunOptions takeRunOptions(std::vector<std::string>& arguments, Direction direction);

}  // namespace grt
