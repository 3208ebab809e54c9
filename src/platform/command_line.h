#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grt {

// The arguments after the program name, as one text: joined by single blanks,
// with the blanks before the first character dropped. It names one file, taken whole, so
// "my door.cfg" may come as one argument or as two. Empty when nothing but blanks follows the
// program name.
std::string commandTail(const std::vector<std::string>& arguments);

// The arguments of a Windows command line (GetCommandLineW's, as UTF-8) after the program's name,
// split as Microsoft's C runtime splits them for argv: blanks and tabs separate arguments outside
// double quotes; 2n backslashes before a quote give n backslashes and the quote opens or closes a
// quoted part, 2n+1 give n backslashes and a quote; other backslashes are themselves; "" inside a
// quoted part is one quote. The program's name ends at the first blank, or inside its quotes.
// Done here rather than by SHELL32's CommandLineToArgvW, which would load user32.dll and gdi32.dll,
// and a console program that has them is sent no logoff or shutdown event.
std::vector<std::string> splitWindowsCommandLine(std::string_view commandLine);

// What GNU tools answer on their own: --help or --version, when it is the whole command line.
// Any other command line is left to the program, so a file named --help is still reachable as
// ./--help. On Windows /? asks for the help too, as it does of every Windows program.
enum class InfoRequest { kNone, kHelp, kVersion };
InfoRequest infoRequest(int argc, const char* const* argv);

// Answers an info request on standard output: helpText for --help; for --version the version line
// ("grtbook-upgrade 1.0.0", or for another program of the package "grtbook-inspect
// (grtbook-upgrade) 1.0.0"), then the copyright, the licence and that there is no warranty. Returns
// the exit status to end with: 0, or 1 after a message on standard error when the text could not be
// written (a full disk, a closed pipe), so that a script notices. nullopt for any other command
// line, which is the program's to run.
std::optional<int> answerInfoRequest(int argc, const char* const* argv,
                                     std::string_view programName, std::string_view helpText);

}  // namespace grt
