// A power cut proven, not hoped for: a whole run of each program is recorded once, operation by
// operation, and at every point of it every state a power cut may leave (under the models of
// docs/safety.md: ext4 with its default options, and a weaker POSIX file system) is built from the
// recording, where there are few, or a seeded sample of them, where there are many. Each must
// keep the promise: every category file there under its name, holding its contents as the door
// left them or their whole conversion, and every category the run had reported converted still
// converted. A run on that state must then finish the job as an uninterrupted run does, leave no
// temporary file and no lock file that a run after it could not take over, and pass
// grtbook-inspect --compare against the database it began with.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "inspect/conversion_check.h"
#include "run/run_sequence.h"
#include "support/built_programs.h"
#include "support/card_fixtures.h"
#include "support/card_invariant.h"
#include "support/crash_recorder.h"
#include "support/crash_states.h"
#include "support/door_config_text.h"
#include "support/fake_clock.h"
#include "support/in_process_run.h"
#include "support/scripted_keyboard.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CrashModel;
using test::CrashState;
using test::DirectoryState;
using test::EntryState;
using test::oldCard;
using test::Recording;

constexpr int kCategories = 3;
const std::string kDoor = "door";
const std::string kLinked = "linked";

struct Scenario {
  const char* name;
  Direction direction;
  bool backdate;
  bool doorTakesCard;  // while the prompt waits, after the scan
};

// How a failing case names its scenario.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

const Scenario kScenarios[] = {
    {"Upgrade", Direction::kUpgrade, false, false},
    {"BackdatedUpgradeWhileTheDoorTakesACard", Direction::kUpgrade, true, true},
    {"Downgrade", Direction::kDowngrade, false, false},
    {"DowngradeWhileTheDoorTakesACard", Direction::kDowngrade, false, true},
};

// The sample of a point with many states: smaller where every run costs many times more, under
// an emulator or the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

test::ExplorationLimits limits() {
  if (test::programsEmulated() || kSanitized) return {16, 8};
  return {64, 32};
}

// Three categories: counted cards among an inactive one, a file that is a link into a directory
// beside the door's, and a category counting none.
void writeOldDatabase(const test::TempDir& root) {
  fs::create_directory(root.path() / kDoor);
  fs::create_directory(root.path() / kLinked);
  root.writeText(kDoor + "/door.cfg",
                 test::doorConfigText("Crash BBS", "Since 1993", {"Birthday", "Linked", "Empty"}));
  root.writeBytes(
      kDoor + "/cat1.dat",
      test::oldCategoryFile(2, {oldCard(1, "b1"), oldCard(0, "gone"), oldCard(1, "b2")}));
  root.writeBytes(kLinked + "/cat2.dat",
                  test::oldCategoryFile(1, {oldCard(0, "gone"), oldCard(1, "l1")}));
  fs::create_symlink("../" + kLinked + "/cat2.dat", root.path() / kDoor / "cat2.dat");
  root.writeBytes(kDoor + "/cat3.dat", test::oldCategoryFile(0, {}));
}

test::RunOutcome runIn(const fs::path& door, Direction direction, const RunOptions& options,
                       test::FakeClock clock) {
  test::WorkingDirectory cwd(door);
  SystemFileSystem files;
  test::ScriptedKeyboard keyboard({"P"});
  return test::runInProcess(files, clock, keyboard, direction, options);
}

// The database the program of `direction` starts from: the old one, or its upgrade.
void writeDatabase(const test::TempDir& root, Direction direction) {
  writeOldDatabase(root);
  if (direction == Direction::kDowngrade &&
      runIn(root.path() / kDoor, Direction::kUpgrade, {}, test::FakeClock(2026, 12, 1, 8, 0, 0))
              .end != RunEnd::kCompleted) {
    throw std::runtime_error("the upgrade before the downgrade failed");
  }
}

// The door of the layout `direction` converts from takes a card: the record behind the last one,
// then its header's count, in place.
void doorTakesCard(const fs::path& file, Direction direction) {
  Bytes bytes = test::fileBytes(file);
  if (direction == Direction::kUpgrade) {
    OldCardRecord header = OldCardRecord::decode(
        std::span<const std::uint8_t, kOldRecordLength>(bytes.data(), kOldRecordLength));
    ++header.status;
    const OldRecordImage image = header.encode();
    std::copy(image.begin(), image.end(), bytes.begin());
    const OldRecordImage card = oldCard(1, "late card").encode();
    bytes.insert(bytes.end(), card.begin(), card.end());
  } else {
    NewCardRecord header = NewCardRecord::decode(
        std::span<const std::uint8_t, kNewRecordLength>(bytes.data(), kNewRecordLength));
    ++header.status;
    const NewRecordImage image = header.encode();
    std::copy(image.begin(), image.end(), bytes.begin());
    const NewRecordImage card = test::newCard(1, 261210090000, "late card").encode();
    bytes.insert(bytes.end(), card.begin(), card.end());
  }
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("the door cannot write " + file.string());
}

// Answers the prompt with P, after the door has taken its card.
class DoorAtThePrompt : public Keyboard {
 public:
  explicit DoorAtThePrompt(std::function<void()> door) : door_(std::move(door)) {}
  std::optional<std::string> waitKey() override {
    if (door_) door_();
    door_ = nullptr;
    return "P";
  }

 private:
  std::function<void()> door_;
};

Recording recordRun(const test::TempDir& root, const Scenario& scenario) {
  SystemFileSystem system;
  test::CrashRecorder recorder(system, root.path(), {kDoor, kLinked});
  test::ReportingConsole console(recorder, kCategories);
  test::FakeClock clock(2026, 12, 12, 14, 5, 9);
  DoorAtThePrompt keyboard([&] {
    if (!scenario.doorTakesCard) return;
    doorTakesCard(root.path() / kDoor / "cat1.dat", scenario.direction);
    recorder.doorWrote(kDoor, "cat1.dat");
  });
  test::WorkingDirectory cwd(root.path() / kDoor);
  Platform platform{"door.cfg", console, keyboard, clock, recorder};
  if (runConversion(platform, scenario.direction, {scenario.backdate}) != RunEnd::kCompleted) {
    throw std::runtime_error("the recorded run did not complete");
  }
  return recorder.recording();
}

// The entry a category's name leads to in a state, through a link into another directory.
const EntryState* categoryEntry(const Recording& recording, const CrashState& state, int k,
                                std::string* where) {
  std::string directory = kDoor;
  std::string name = categoryFileName(k);
  for (int links = 0; links < 2; ++links) {
    std::size_t d = 0;
    while (d < recording.directories.size() && recording.directories[d].name != directory) ++d;
    if (d == recording.directories.size()) return nullptr;
    auto found = state.directories[d].find(name);
    *where = directory + "/" + name;
    if (found == state.directories[d].end()) return nullptr;
    if (found->second.kind != EntryState::Kind::kLink) return &found->second;
    const fs::path target = (fs::path(directory) / found->second.linkTarget).lexically_normal();
    directory = target.parent_path().string();
    name = target.filename().string();
  }
  return nullptr;
}

// The database as the door left it at some point of the run, and what an uninterrupted run
// makes of it.
struct DoorView {
  test::TempDir root;
  std::vector<Bytes> before;
  std::vector<Bytes> converted;
};

// The database before the run, with the door's first `doorWrites` writes.
CrashState doorState(const Recording& recording, std::size_t doorWrites) {
  CrashState state;
  for (const test::RecordedDirectory& directory : recording.directories) {
    DirectoryState entries;
    for (const auto& [name, entry] : directory.entries) {
      EntryState item;
      if (entry.file < 0) {
        item.kind = EntryState::Kind::kLink;
        item.linkTarget = entry.linkTarget;
      } else {
        const test::RecordedFile& file = recording.files[static_cast<std::size_t>(entry.file)];
        item.kind = EntryState::Kind::kFile;
        item.bytes = file.bytes;
        item.permissions = file.permissions;
      }
      entries[name] = item;
    }
    state.directories.push_back(std::move(entries));
  }
  for (std::size_t w = 0; w < doorWrites; ++w) {
    const Recording::DoorWrite& write = recording.doorWrites[w];
    for (std::size_t d = 0; d < recording.directories.size(); ++d) {
      if (recording.directories[d].name == write.directory) {
        state.directories[d][write.name].bytes = write.bytes;
      }
    }
  }
  return state;
}

std::unique_ptr<DoorView> viewOf(const Recording& recording, std::size_t doorWrites,
                                 const Scenario& scenario) {
  auto view = std::make_unique<DoorView>();
  const CrashState state = doorState(recording, doorWrites);
  test::materialise(recording, state, view->root.path());
  test::TempDir converted;
  test::materialise(recording, state, converted.path());
  const test::RunOutcome outcome =
      runIn(converted.path() / kDoor, scenario.direction, {scenario.backdate},
            test::FakeClock(2026, 12, 12, 14, 5, 9));
  if (outcome.end != RunEnd::kCompleted) throw std::runtime_error("reference: " + outcome.error);
  for (int k = 1; k <= kCategories; ++k) {
    std::string where;
    view->before.push_back(categoryEntry(recording, state, k, &where)->bytes);
    view->converted.push_back(test::fileBytes(converted.path() / kDoor / categoryFileName(k)));
  }
  return view;
}

// The downgrade's conversion byte for byte; the upgrade's but for its date codes.
bool isConversion(const Bytes& bytes, const Bytes& reference, Direction direction) {
  return direction == Direction::kUpgrade ? test::sameConversion(bytes, reference)
                                          : bytes == reference;
}

std::string describeBytes(const Bytes& bytes, const Bytes& like) {
  std::string text = std::to_string(bytes.size()) + " bytes";
  std::size_t at = 0;
  while (at < bytes.size() && at < like.size() && bytes[at] == like[at]) ++at;
  if (at < std::max(bytes.size(), like.size())) {
    text += ", first differing from its conversion (" + std::to_string(like.size()) +
            " bytes) at byte " + std::to_string(at);
    std::size_t zeros = 0;
    while (zeros < bytes.size() && bytes[bytes.size() - 1 - zeros] == 0) ++zeros;
    if (zeros > 0) text += ", its last " + std::to_string(zeros) + " bytes zeros";
  }
  return text;
}

// What breaks the promise in a state, or "".
std::string brokenPromise(const Recording& recording, const CrashState& state, const DoorView& view,
                          int reported, Direction direction) {
  for (int k = 1; k <= kCategories; ++k) {
    std::string where;
    const EntryState* entry = categoryEntry(recording, state, k, &where);
    if (entry == nullptr) return where + " is missing";
    const Bytes& converted = view.converted[static_cast<std::size_t>(k - 1)];
    const bool asTheDoorLeftIt = entry->bytes == view.before[static_cast<std::size_t>(k - 1)];
    const bool isConverted = isConversion(entry->bytes, converted, direction);
    if (!asTheDoorLeftIt && !isConverted) {
      return where + " holds " + describeBytes(entry->bytes, converted) +
             ": neither its contents as the door left them nor their whole conversion";
    }
    if (k <= reported && !isConverted) {
      return where + " holds its old contents, although the run had reported it converted";
    }
  }
  return "";
}

// The lock files of a state that a power cut left cut short: created, their text not yet on the
// disk.
std::vector<fs::path> lockFilesCutShort(const Recording& recording, const CrashState& state) {
  std::vector<fs::path> found;
  for (std::size_t d = 0; d < recording.directories.size(); ++d) {
    auto lock = state.directories[d].find(kLockFileName);
    if (lock != state.directories[d].end() &&
        std::find(recording.lockTexts.begin(), recording.lockTexts.end(), lock->second.bytes) ==
            recording.lockTexts.end()) {
      found.push_back(fs::path(recording.directories[d].name) / kLockFileName);
    }
  }
  return found;
}

// A lock file cut short names no run: the run after the crash refuses it, changing nothing, and
// says to remove it by hand once no run is going. Done, the run after that must finish the job.
std::string refusesLockFileCutShort(const test::TempDir& root,
                                    const std::vector<fs::path>& cutShort,
                                    const Scenario& scenario) {
  // Whole lock files of the crashed run it may take over, and drop again: nothing else changes.
  auto withoutLock = [&] {
    DirectoryState state = test::readDirectoryState(root.path() / kDoor);
    state.erase(kLockFileName);
    return state;
  };
  const DirectoryState before = withoutLock();
  const test::RunOutcome refused =
      runIn(root.path() / kDoor, scenario.direction, {scenario.backdate},
            test::FakeClock(2026, 12, 13, 9, 0, 0));
  if (refused.end ||
      refused.error.find(std::string(kLockFileName) + "' by hand") == std::string::npos) {
    return "the run after a crash that cut " + cutShort.front().string() +
           " short did not refuse it: " + refused.error;
  }
  const std::string changed = test::differences(before, withoutLock());
  if (!changed.empty()) return "refusing " + cutShort.front().string() + " changed " + changed;
  for (const fs::path& lock : cutShort) fs::remove(root.path() / lock);
  return "";
}

// Whether the run had begun to change files in the state materialised under root: a temporary
// file is there, or a category file already holds its conversion.
bool hadBegunToChangeFiles(const test::TempDir& root, const DoorView& view,
                           const Scenario& scenario) {
  for (const std::string& directory : {kDoor, kLinked}) {
    if (fs::exists(fs::symlink_status(root.path() / directory / kTempFileName))) return true;
  }
  for (int k = 1; k <= kCategories; ++k) {
    const fs::path file = root.path() / kDoor / categoryFileName(k);
    if (fs::is_regular_file(file) &&
        isConversion(test::fileBytes(file), view.converted[static_cast<std::size_t>(k - 1)],
                     scenario.direction)) {
      return true;
    }
  }
  return false;
}

// Runs the program on the state and checks that it finishes the job; "" when it does.
std::string runAfterFails(const Recording& recording, const CrashState& state, const DoorView& view,
                          const Scenario& scenario) {
  test::TempDir root;
  test::materialise(recording, state, root.path());
  const std::vector<fs::path> cutShort = lockFilesCutShort(recording, state);
  if (!cutShort.empty() && hadBegunToChangeFiles(root, view, scenario)) {
    // The run forces its lock files to the disk before its first change: from then on a power
    // cut leaves them whole, naming the run, so that the run after it may take them over.
    return "the run had begun to change files, but its lock file " + cutShort.front().string() +
           " was cut short";
  }
  if (!cutShort.empty()) {
    const std::string refused = refusesLockFileCutShort(root, cutShort, scenario);
    if (!refused.empty()) return refused;
  }
  const test::RunOutcome again = runIn(root.path() / kDoor, scenario.direction, {scenario.backdate},
                                       test::FakeClock(2026, 12, 13, 9, 0, 0));
  if (again.end != RunEnd::kCompleted && again.end != RunEnd::kNoCards) {
    return "the run after it did not finish: " + again.error;
  }
  for (int k = 1; k <= kCategories; ++k) {
    const Bytes bytes = test::fileBytes(root.path() / kDoor / categoryFileName(k));
    if (!isConversion(bytes, view.converted[static_cast<std::size_t>(k - 1)], scenario.direction)) {
      return "after the run after it, " + categoryFileName(k) + " holds " +
             describeBytes(bytes, view.converted[static_cast<std::size_t>(k - 1)]);
    }
  }
  // No temporary file is left. A lock file is left only where the run after it had nothing to do
  // (a linked category's directory whose categories are all converted): the crashed run's, whole,
  // which names an ended run of this machine, so that the next run there takes it over.
  for (const std::string& directory : {kDoor, kLinked}) {
    const fs::path left = root.path() / directory;
    if (fs::exists(fs::symlink_status(left / kTempFileName))) {
      return "the run after it left " + directory + "/" + kTempFileName;
    }
    if (fs::exists(fs::symlink_status(left / kLockFileName)) &&
        (directory == kDoor ||
         std::find(recording.lockTexts.begin(), recording.lockTexts.end(),
                   test::fileBytes(left / kLockFileName)) == recording.lockTexts.end())) {
      return "the run after it left " + directory + "/" + kLockFileName +
             ", which is not the whole lock file of the crashed run";
    }
  }
  SystemFileSystem files;
  try {
    for (const FileCheck& check : compareConversion(files, (view.root.path() / kDoor).string(),
                                                    (root.path() / kDoor).string())) {
      if (!check.carried) return "grtbook-inspect --compare: " + check.line;
    }
  } catch (const std::exception& error) {
    return std::string("grtbook-inspect --compare: ") + error.what();
  }
  return "";
}

std::string keyOf(const CrashState& state) {
  std::string key;
  for (const DirectoryState& directory : state.directories) {
    for (const auto& [name, entry] : directory) {
      key += name + '\0' + std::to_string(static_cast<int>(entry.kind)) + '\0' +
             std::to_string(entry.permissions) + '\0' + entry.linkTarget + '\0' +
             std::string(entry.bytes.begin(), entry.bytes.end()) + '\0';
    }
    key += '\1';
  }
  return key;
}

std::uint32_t seedOf(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

// What the states of one run under one model came to.
struct Explored {
  std::size_t states = 0;
  std::size_t sampledPoints = 0;
  std::uint64_t possible = 0;
  std::string broken;  // the first state that breaks the promise, and how; "" when none does
};

// The database as the door had left it once `done` operations were done.
const DoorView& viewAfter(const Recording& recording, std::size_t done,
                          const std::vector<std::unique_ptr<DoorView>>& views) {
  std::size_t doorWrites = 0;
  while (doorWrites < recording.doorWrites.size() &&
         recording.doorWrites[doorWrites].after <= done) {
    ++doorWrites;
  }
  return *views[doorWrites];
}

// Checks every state of every point under `model`, up to the first that breaks the promise. A
// state already run on (`runAfter`, by its key's hash) is not run on again.
Explored explore(const Recording& recording, const Scenario& scenario, CrashModel model,
                 const std::vector<std::unique_ptr<DoorView>>& views,
                 std::set<std::size_t>& runAfter) {
  Explored explored;
  for (std::size_t done = 0; done <= recording.operations.size(); ++done) {
    const std::string point =
        std::string(test::modelName(model)) + ", after " + std::to_string(done) + " operations" +
        (done == 0 ? std::string()
                   : " (the last: " + recording.describe(recording.operations[done - 1]) + ")");
    const test::PointStates at = test::crashStatesAt(recording, done, model, limits(),
                                                     seedOf(std::string(scenario.name) + point));
    const DoorView& view = viewAfter(recording, done, views);
    const int reported = recording.reportedAfter(done);
    for (const CrashState& state : at.states) {
      std::string broken = brokenPromise(recording, state, view, reported, scenario.direction);
      if (broken.empty() &&
          runAfter.insert(std::hash<std::string>{}(view.root.path().string() + keyOf(state)))
              .second) {
        broken = runAfterFails(recording, state, view, scenario);
      }
      if (!broken.empty()) {
        explored.broken = broken + "\nthe first state that breaks the promise: " + point +
                          "; the power cut left: " + state.how;
        return explored;
      }
    }
    explored.states += at.states.size();
    explored.possible = std::min<std::uint64_t>(explored.possible + at.possible, UINT64_MAX / 4);
    explored.sampledPoints += at.sampled;
  }
  return explored;
}

class CrashStates : public ::testing::TestWithParam<Scenario> {};

TEST_P(CrashStates, EveryStateAPowerCutMayLeaveKeepsThePromiseAndARunAfterFinishes) {
  const Scenario& scenario = GetParam();
  test::TempDir root;
  writeDatabase(root, scenario.direction);
  const Recording recording = recordRun(root, scenario);

  // The recording saw the work: each category renamed into place, the door's write if any.
  int renames = 0;
  for (const test::DiskOperation& operation : recording.operations) {
    renames += operation.kind == test::DiskOperation::Kind::kRename;
  }
  ASSERT_EQ(renames, kCategories);
  ASSERT_EQ(recording.doorWrites.size(), scenario.doorTakesCard ? 1u : 0u);
  ASSERT_EQ(recording.reportedAfter(recording.operations.size()), kCategories);

  std::vector<std::unique_ptr<DoorView>> views;
  for (std::size_t w = 0; w <= recording.doorWrites.size(); ++w) {
    views.push_back(viewOf(recording, w, scenario));
  }
  std::set<std::size_t> runAfter;
  for (CrashModel model : {CrashModel::kExt4, CrashModel::kPosix}) {
    const Explored explored = explore(recording, scenario, model, views, runAfter);
    ASSERT_EQ(explored.broken, "");
    std::printf(
        "%s, %s model: %zu points, %zu states checked of %llu possible (%zu points sampled, "
        "up to %zu states each)\n",
        scenario.name, test::modelName(model), recording.operations.size() + 1, explored.states,
        static_cast<unsigned long long>(explored.possible), explored.sampledPoints,
        limits().sampleSize);
  }
  std::printf("%s: %zu distinct states run again\n", scenario.name, runAfter.size());
}

INSTANTIATE_TEST_SUITE_P(Runs, CrashStates, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace grt
