/*
 * Builds the text that --help prints for either program from fixed paragraphs, with the window
 * size filled in from the screen constants and the ways to stop a run chosen per platform.
 * helpText puts the direction's own paragraphs first, then the shared parts: how a file named like
 * an option is reached, the exit statuses and where the documentation is.
 */
#include "run/help_text.h"

#include "platform/paths.h"
#include "platform/system_platform.h"
#include "screen/screen_texts.h"

namespace grt {

namespace {

// The machine's words for the window the screens need and for the ways a run is stopped.
#ifdef _WIN32
constexpr const char* kWindowNeeds = "It needs a console window of at least ";
// Finishes the sentence "stopped before " that helpText ends its exit statuses with, so it begins
// in lower case with "the end:" and ends with its own newline.
constexpr const char* kStops =
    "the end: 130 by Ctrl-C or Ctrl-Break, 129 by closing the console window,\n"
    "143 by a logoff or shutdown.\n";
#else
// The non-Windows wording qualifies the size as needed at a terminal.
constexpr const char* kWindowNeeds = "At a terminal it needs a window of at least ";
// Lists the POSIX statuses and, in brackets, the Windows ones as well, so the text covers both.
constexpr const char* kStops =
    "the end: 130 by Ctrl-C, 131 by Ctrl-\\, 129 by a hangup, 143 by a\n"
    "termination signal (on Windows: 130 Ctrl-C or Ctrl-Break, 129 the console\n"
    "window closed, 143 a logoff or shutdown).\n";
#endif

// The window size is read from kScreenWidth and kTallestScreenRows, so the text follows any change
// to the screens' dimensions.
std::string upgradeHelpText() {
  return "Usage: grtbook-upgrade CONFIG-FILE\n"
         "  or:  grtbook-upgrade --backdate CONFIG-FILE\n"
         "  or:  grtbook-upgrade --help | --version\n"
         "\n"
         "Upgrades the card files of the Greetingsbook Door (cat1.dat, cat2.dat, ...\n"
         "in the current directory) from 594-byte records to 602-byte records with a\n"
         "date code in every card. It reads the door's configuration file CONFIG-FILE,\n"
         "checks every category file, shows what it is about to do, and converts only\n"
         "when you press P. " +
         std::string(kWindowNeeds) + std::to_string(kScreenWidth) + " x " +
         std::to_string(kTallestScreenRows) +
         ".\n"
         "\n"
         "Each card waits for a second of its own, so the conversion takes about one\n"
         "second per active card, and the cards carry the minutes during it. With\n"
         "--backdate the cards carry the minutes before it instead, counted back one\n"
         "second per card from the moment you press P, and the conversion takes only\n"
         "as long as copying the files. Either way every code comes after the one\n"
         "before and after every code already in the files.\n";
}

// The downgrade has no window clause and no --backdate line, since it takes no options.
std::string downgradeHelpText() {
  return "Usage: grtbook-downgrade CONFIG-FILE\n"
         "  or:  grtbook-downgrade --help | --version\n"
         "\n"
         "Takes the card files of the Greetingsbook Door (cat1.dat, cat2.dat, ... in the\n"
         "current directory) back from the 602-byte records of door 1.4 to the 594-byte\n"
         "records of door 1.3. Every active card is kept, the ones written since the\n"
         "upgrade included; the date codes are dropped. It reads the door's configuration\n"
         "file CONFIG-FILE, checks every category file, says what it is about to do, and\n"
         "converts only when you press P. Files already in the old layout are skipped.\n";
}

}  // namespace

// The examples of reaching ./--help and the others are built by pathInDirectory, so they show the
// separator this platform uses.
std::string helpText(Direction direction) {
  // Held apart because fullDocumentation takes the program's name.
  const std::string program = programName(direction);
  return (direction == Direction::kUpgrade ? upgradeHelpText() : downgradeHelpText()) +
         "\n"
         "The whole command line is the configuration file's name, blanks included;\n"
         "a file named --help, --version or --backdate is reached as " +
         pathInDirectory(".", "--help") + ",\n" + pathInDirectory(".", "--version") + " or " +
         pathInDirectory(".", "--backdate") +
         ".\n"
         "\n"
         "Exit status: 0 converted, or nothing to convert; 1 an error, reported on\n"
         "standard error; 2 no file named; 3 declined at the prompt; stopped before\n" +
         std::string(kStops) +
         "\n"
         "Full documentation: " +
         fullDocumentation(program) + "\n";
}

}  // namespace grt
