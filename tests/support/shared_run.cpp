/*
 * Writes a door's database to disk and runs the whole conversion in this process against it. The
 * keyboard runs a test's callback once at the prompt and then answers P. convertedFrom replays a
 * directory's files through an uninterrupted run in a fresh directory. checkARunAfterFinishes
 * compares a second run in the test's own directory against that reference.
 */
#include "support/shared_run.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "support/card_fixtures.h"
#include "support/system_files.h"

namespace grt::test {

namespace {

// Answers the prompt with P, after doing what the test asks while the prompt waits.
class PromptKeyboard : public Keyboard {
 public:
  explicit PromptKeyboard(std::function<void()> whileWaiting) : whileWaiting_(whileWaiting) {}
  std::optional<std::string> waitKey() override { return next(); }

 private:
  std::string next() {
    if (whileWaiting_) whileWaiting_();
    // Cleared after the first call, so the callback runs at the first prompt only; later prompts
    // get P straight away.
    whileWaiting_ = nullptr;
    return "P";
  }
  std::function<void()> whileWaiting_;
};

}  // namespace

std::vector<CategoryFixture> sharedDatabase() {
  return {
      {"Birthday", oldCategoryFile(2, {oldCard(1, "b1"), oldCard(0, "gone"), oldCard(1, "b2")})},
      {"Holidays", oldCategoryFile(3, {oldCard(1, "h1"), oldCard(1, "h2"), oldCard(1, "h3")})},
      {"Empty", oldCategoryFile(0, {oldCard(0, "z")})},
  };
}

void doorTakesCard(const TempDir& dir, const std::string& name, const std::string& text) {
  Bytes file = dir.readBytes(name);
  OldRecordImage header{};
  // The header is the file's first record. Its status field holds the count, which is raised by
  // one and written back in place before the new card is appended at the end.
  std::copy_n(file.begin(), kOldRecordLength, header.begin());
  OldCardRecord head = OldCardRecord::decode(header);
  ++head.status;
  OldRecordImage headImage = head.encode();
  std::copy(headImage.begin(), headImage.end(), file.begin());
  OldRecordImage card = oldCard(1, text).encode();
  file.insert(file.end(), card.begin(), card.end());
  dir.writeBytes(name, file);
}

void writeOldDatabase(const TempDir& dir) {
  writeDoorDatabase(dir, sharedDatabase());
  for (int k = 1; k <= 3; ++k) {
    // Dated 400 days back, so that any write during the test moves the time visibly forward; k
    // covers the three categories of sharedDatabase.
    std::filesystem::last_write_time(
        dir.path() / categoryFileName(k),
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  }
}

Outcome runIn(const TempDir& dir, FileSystem& files, std::function<void()> atPrompt,
              FakeClock clock) {
  WorkingDirectory cwd(dir.path());
  PromptKeyboard keyboard(std::move(atPrompt));
  return runInProcess(files, clock, keyboard);
}

DirectoryState convertedFrom(const DirectoryState& state) {
  TempDir dir;
  for (const auto& [name, entry] : state) dir.writeBytes(name, entry.bytes);
  SystemFileSystem files;
  Outcome outcome = runIn(dir, files);
  if (outcome.end != RunEnd::kCompleted) throw std::runtime_error("reference: " + outcome.error);
  return readDirectoryState(dir.path());
}

std::string checkARunAfterFinishes(const TempDir& dir) {
  DirectoryState now = readDirectoryState(dir.path());
  // The temporary file is left out, so the reference run is built from the other files only.
  now.erase(kTempFileName);
  const DirectoryState converted = convertedFrom(now);
  SystemFileSystem files;
  // A clock a day after runIn's default stands for the run that comes later.
  Outcome again = runIn(dir, files, {}, FakeClock(2026, 12, 13, 9, 0, 0));
  if (again.end != RunEnd::kCompleted) return "the run after did not complete: " + again.error;
  return checkFinishedRun(converted, readDirectoryState(dir.path()));
}

}  // namespace grt::test
