#include "run/help_text.h"

#include "platform/system_platform.h"
#include "screen/screen_texts.h"

namespace grt {

std::string upgradeHelpText() {
  return "Usage: grtbook-upgrade CONFIG-FILE\n"
         "  or:  grtbook-upgrade --help | --version\n"
         "\n"
         "Upgrades the card files of the Greetingsbook Door (cat1.dat, cat2.dat, ...\n"
         "in the current directory) from 594-byte records to 602-byte records with a\n"
         "date code in every card. It reads the door's configuration file CONFIG-FILE,\n"
         "checks every category file, shows what it is about to do, and converts only\n"
         "when you press P. At a terminal it needs a window of at least " +
         std::to_string(kScreenWidth) + " x " + std::to_string(kTallestScreenRows) +
         ".\n"
         "\n"
         "The whole command line is the configuration file's name, blanks included;\n"
         "a file named --help or --version is reached as ./--help or ./--version.\n"
         "\n"
         "Exit status: 0 converted, or nothing to convert; 1 an error, reported on\n"
         "standard error; 2 no file named; 3 declined at the prompt.\n"
         "\n"
         "Full documentation: " +
         fullDocumentation("grtbook-upgrade") + "\n";
}

}  // namespace grt
