#pragma once

// The real machine, for the programs' main functions. Each operating system's folder builds it
// from its own console, keyboard, clock and files (system_parts.h); nothing else in the programs
// knows which one.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace grt {

// Called first thing in main: opens the null device on each of standard input, output and error
// that the program was started without (`grtbook-upgrade door.cfg <&-`, as some schedulers start
// programs). Otherwise the next file opened would take that number and be read as the keyboard or
// written as the screen. When even that fails the program cannot run safely and exits with 1.
void openMissingStandardStreams();

// The arguments after the program's name, as UTF-8 texts.
std::vector<std::string> programArguments(int argc, char** argv);

// The names a file argument stands for. Windows' cmd hands '*' and '?' to the program as they
// are, so there the program matches them itself, in the argument's last part, against the names
// in its directory (sorted, without "." and ".."; empty when nothing matches). Elsewhere the shell
// has expanded them already: the argument is the one name.
std::vector<std::string> namesMatching(const std::string& argument);

// Where --help sends the reader for the whole story: "man grtbook-upgrade" on POSIX; on Windows,
// which has no man, the operator's guide and the program's manual page in HTML from the zip.
std::string fullDocumentation(const std::string& program);

// On Windows, when the program is the only process in its console (started from Explorer, a
// shortcut or a double-click, whose window closes as the program ends): says "Press any key to
// close this window." and waits for a key. Elsewhere, and in a console shared with cmd, nothing.
void waitForKeyIfAloneInConsole();

// Standard output and standard error, for the programs' own lines of text.
enum class StandardStream { kOutput, kError };

// The columns of the console window or terminal the stream shows in, so that lines can be broken
// between words rather than by the console in mid-word; nullopt where the stream goes to a file or
// a pipe, whose lines are never broken.
std::optional<int> standardStreamColumns(StandardStream stream);

// Writes UTF-8 text, "\n" ending each line, to the stream as the machine shows text: on POSIX the
// bytes themselves; on Windows UTF-16 to a console, so that every name shows as Windows shows it,
// and otherwise the console's output code page (the OEM code page without a console) with '?' for
// each character that page lacks, lines ending in CR LF. Standard output's lines written before a
// line of standard error show before it. False when the text could not all be written.
bool writeStandardText(StandardStream stream, std::string_view text);

// The machine's file system.
std::unique_ptr<FileSystem> makeSystemFileSystem();

// True when plain text for standard output should carry code page 437 glyphs as UTF-8; false when
// it must stay ASCII.
bool standardOutputTakesUtf8();

// The console on standard output, the keyboard on standard input, the clock and the files.
class SystemPlatform {
 public:
  explicit SystemPlatform(std::string commandTail);
  SystemPlatform(const SystemPlatform&) = delete;
  SystemPlatform& operator=(const SystemPlatform&) = delete;
  ~SystemPlatform();

  // Takes over the keyboard (a key at a time, without echo; a key typed early is kept for the
  // prompt) and hands out the whole platform.
  Platform& start();
  // Everything written has reached the screen, and the console and the keyboard are as they were
  // before the program started. Safe to call more than once.
  void restore();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace grt
