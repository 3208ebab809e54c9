#include "support/card_invariant.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "cards/card_records.h"
#include "cards/category_conversion.h"

namespace grt::test {

namespace {

constexpr std::size_t kDateCodeOffset = 2;
constexpr std::size_t kDateCodeLength = 8;

double dateCodeOf(const std::vector<std::uint8_t>& file, std::size_t record) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kDateCodeLength; ++i) {
    bits |= std::uint64_t{file[record * kNewRecordLength + kDateCodeOffset + i]} << (8 * i);
  }
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Checks one name against what it held before and what the conversion makes of it.
std::string checkFile(const std::string& name, const FileState* before, const FileState* converted,
                      const FileState& now) {
  if (before != nullptr && now == *before) return "";
  if (converted != nullptr && now.permissions == converted->permissions &&
      sameConversion(now.bytes, converted->bytes)) {
    return "";
  }
  return name + " (" + std::to_string(now.bytes.size()) +
         " bytes) is neither its old file nor its conversion\n";
}

}  // namespace

DirectoryState readDirectoryState(const std::filesystem::path& directory) {
  DirectoryState state;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::ifstream in(entry.path(), std::ios::binary);
    FileState file;
    file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    file.permissions = static_cast<std::uint32_t>(entry.status().permissions()) & 07777;
    state[entry.path().filename().string()] = std::move(file);
  }
  return state;
}

bool sameConversion(const std::vector<std::uint8_t>& converted,
                    const std::vector<std::uint8_t>& reference) {
  if (converted.size() != reference.size()) return false;
  if (converted.size() % kNewRecordLength != 0) return converted == reference;
  std::size_t records = converted.size() / kNewRecordLength;
  for (std::size_t at = 0; at < converted.size(); ++at) {
    std::size_t record = at / kNewRecordLength;
    std::size_t offset = at % kNewRecordLength;
    bool dateCode =
        record > 0 && offset >= kDateCodeOffset && offset < kDateCodeOffset + kDateCodeLength;
    if (!dateCode && converted[at] != reference[at]) return false;
  }
  for (std::size_t record = 2; record < records; ++record) {
    if (!(dateCodeOf(converted, record - 1) < dateCodeOf(converted, record))) return false;
  }
  return true;
}

std::string checkStoppedRun(const DirectoryState& before, const DirectoryState& converted,
                            const DirectoryState& now) {
  std::string problems;
  for (const auto& [name, state] : before) {
    if (!now.contains(name)) problems += name + " is missing\n";
  }
  for (const auto& [name, state] : now) {
    auto old = before.find(name);
    auto done = converted.find(name);
    if (old == before.end() && done == converted.end()) {
      if (name != kTempFileName) problems += name + " should not exist\n";
      continue;
    }
    problems += checkFile(name, old == before.end() ? nullptr : &old->second,
                          done == converted.end() ? nullptr : &done->second, state);
  }
  return problems;
}

std::string checkFinishedRun(const DirectoryState& converted, const DirectoryState& now) {
  std::string problems;
  for (const auto& [name, state] : converted) {
    if (!now.contains(name)) problems += name + " is missing\n";
  }
  for (const auto& [name, state] : now) {
    auto done = converted.find(name);
    if (done == converted.end()) {
      problems += name + " should not exist\n";
      continue;
    }
    problems += checkFile(name, nullptr, &done->second, state);
  }
  return problems;
}

}  // namespace grt::test
