#include "support/built_programs.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace grt::test {

namespace {

std::string builtProgram(const char* variable, const char* fileName) {
  if (const char* path = std::getenv(variable)) return path;
  std::error_code error;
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

}  // namespace grt::test
