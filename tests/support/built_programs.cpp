/*
 * Locates the built programs and says how to start them. Each lookup goes through builtProgram,
 * which prefers an environment variable and otherwise looks beside the running test executable.
 * When kProgramEmulator names an emulator, programStart puts its words first and turns environment
 * changes into its flags, and withoutEmulatorReports removes the emulator's signal lines from
 * captured output.
 */
#include "support/built_programs.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "target_system.h"

namespace grt::test {

namespace {

std::string builtProgram(const char* variable, const char* fileName) {
  // A set variable wins even if it names no existing file, because nothing checks it.
  if (const char* path = std::getenv(variable)) return path;
  std::error_code error;
  // If read_symlink fails, error is set, and the !error test below then skips the exists check.
  const auto beside =
      std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / fileName;
  if (!error && std::filesystem::exists(beside, error)) return beside.string();
  throw std::runtime_error(std::string(variable) + " names no program and there is no " + fileName +
                           " beside the tests; run them through ctest");
}

}  // namespace

std::string upgradeProgram() { return builtProgram("GRTBOOK_UPGRADE", "grtbook-upgrade"); }

std::string downgradeProgram() { return builtProgram("GRTBOOK_DOWNGRADE", "grtbook-downgrade"); }

std::string conversionProgram(Direction direction) {
  return direction == Direction::kUpgrade ? upgradeProgram() : downgradeProgram();
}

std::string inspectProgram() { return builtProgram("GRTBOOK_INSPECT", "grtbook-inspect"); }

std::string keyProbeProgram() { return builtProgram("KEY_PROBE", "key_probe"); }

ProgramForEveryone::ProgramForEveryone(const std::string& program) {
  using std::filesystem::perms;
  const perms everyone = perms::owner_all | perms::group_read | perms::group_exec |
                         perms::others_read | perms::others_exec;
  // The directory is opened first so that other users can reach the copy inside it, and the copy
  // then gets the same mode.
  std::filesystem::permissions(directory_.path(), everyone);
  const std::filesystem::path copy = directory_.path() / std::filesystem::path(program).filename();
  std::filesystem::copy_file(program, copy);
  std::filesystem::permissions(copy, everyone);
  path_ = copy.string();
}

// kProgramEmulator is a null-terminated list, so an empty list means the programs run natively.
bool programsEmulated() { return kProgramEmulator[0] != nullptr; }

std::string withoutEmulatorReports(std::string output) {
  if (!programsEmulated()) return output;
  const std::string report = "qemu: uncaught target signal ";
  // Searching again from at, not past it, works because the matched line was erased and the text
  // after it now starts there.
  for (std::size_t at = output.find(report); at != std::string::npos;
       at = output.find(report, at)) {
    const std::size_t end = output.find('\n', at);
    // A report with no trailing newline is cut off to the end of the output.
    output.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
  return output;
}

ProgramStart programStart(const std::string& path, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment) {
  ProgramStart start;
  if (!programsEmulated()) {
    start.argv.push_back(path);
    start.argv.insert(start.argv.end(), arguments.begin(), arguments.end());
    start.environment = environment;
    return start;
  }
  for (const char* const* word = kProgramEmulator; *word != nullptr; ++word) {
    start.argv.emplace_back(*word);
  }
  // The emulator hands its own environment on to the program. Changes meant for the program go
  // to qemu as -E and -U, so that they reach the program alone: a preloaded library must be the
  // target's, and qemu itself runs on this machine's.
  for (const std::string& change : environment) {
    // For example "LD_PRELOAD=lib.so" becomes -E LD_PRELOAD=lib.so and a bare "TERM" becomes -U
    // TERM, while start.environment stays empty on this path.
    start.argv.emplace_back(change.find('=') == std::string::npos ? "-U" : "-E");
    start.argv.push_back(change);
  }
  start.argv.push_back(path);
  start.argv.insert(start.argv.end(), arguments.begin(), arguments.end());
  return start;
}

}  // namespace grt::test
