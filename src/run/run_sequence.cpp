#include "run/run_sequence.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "cards/category_conversion.h"
#include "cards/category_recheck.h"
#include "cards/category_scan.h"
#include "cards/highest_date_code.h"
#include "platform/errors.h"
#include "platform/signals.h"
#include "run/clock_behind_files.h"
#include "run/directory_lock.h"
#include "run/door_config.h"
#include "run/missing_categories.h"
#include "run/pass_progress.h"
#include "run/prompt.h"
#include "run/run_locks.h"
#include "screen/downgrade_texts.h"
#include "screen/screen_texts.h"
#include "text/message_text.h"

namespace grt {

namespace {

// The clock's date and time now, to the second.
DateCodeParts clockNow(Clock& clock) {
  const ClockReading reading = clock.now();
  return clockDateTime(reading.dateText, reading.timeText);
}

// What the operator needs to know after the pass stopped with the first `converted` categories
// done. Categories are named by their files: a category's own name may hold any byte.
std::string stoppedMessage(const std::string& reason, const ScanResult& scan, std::size_t converted,
                           Direction direction) {
  std::vector<std::string> done;
  for (std::size_t i = 0; i < converted; ++i) {
    done.push_back(scan.categories[i].fileName);
  }
  std::string message = reason + "\n";
  message += done.empty() ? "no category was converted" : "converted: " + joined(done, ", ");
  if (converted < scan.categories.size()) {
    message +=
        "; " + scan.categories[converted].fileName +
        (converted + 1 < scan.categories.size() ? " and the categories after it are as they were"
                                                : " is as it was");
  }
  message += std::string("\nrun ") + programName(direction) + " again to finish the job";
  return message;
}

// A directory renamed or swapped along its path since the run opened it: the error names it, and
// the run says what to do, in its own name.
std::string withAdvice(const DirectoryReplaced& error, Direction direction) {
  return std::string(error.what()) + "; " + stopTheDoor(direction);
}

// The one line a category gets while the pass works on it.
void showCategoryLine(Console& console, Direction direction, const CategoryStatus& category,
                      const std::string& name) {
  if (needsConversion(category)) {
    showConvertingLine(console, name);
  } else if (direction == Direction::kUpgrade) {
    showSkippingLine(console, name);
  } else {
    showSkippingOldLine(console, name);
  }
}

void convertAll(Platform& platform, const DoorConfig& config, const ScanResult& scan,
                Direction direction, const RunOptions& options, const DatabaseCodes& codes) {
  const bool upgrade = direction == Direction::kUpgrade;
  // The clock may have gone back while the question waited (the autumn change, a clock set by
  // hand or by NTP): asked again before the first card, as before the question.
  if (options.backdate) refuseBackdateBehindFiles(codes, clockNow(platform.clock));
  // The upgrade's pass has a screen of its own; the downgrade's lines follow the question.
  if (upgrade) platform.console.clearScreen();
  // One rising sequence of codes through every category, above every code already there.
  CardStamps stamps(platform.clock, codes.highest);
  // The key was pressed a moment ago, in this second.
  if (options.backdate) stamps.backdate(scan.totalActive);
  PassProgress progress(platform.console, direction, scan.totalActive, upgrade ? &stamps : nullptr);
  const CardWritten written = [&progress] { progress.cardWritten(); };
  for (std::size_t i = 0; i < scan.categories.size(); ++i) {
    const CategoryStatus& category = scan.categories[i];
    try {
      throwIfInterrupted();  // a signal that came between two waits stops before the next file
      showCategoryLine(platform.console, direction, category, config.categories[i]);
      if (!needsConversion(category)) continue;
      progress.startCategory(category.fileName);
      convertCategory(platform.files, stamps, category, written);
    } catch (const Interrupted& interrupted) {
      throw PassStopped(stoppedMessage(interrupted.what(), scan, i, direction),
                        interrupted.signalNumber());
    } catch (const DirectoryReplaced& error) {
      throw PassStopped(stoppedMessage(withAdvice(error, direction), scan, i, direction), 0);
    } catch (const ReplacedButNotSynced& error) {
      // The rename went through: this category is converted, only the directory sync failed.
      throw PassStopped(stoppedMessage(error.what(), scan, i + 1, direction), 0);
    } catch (const std::exception& error) {
      throw PassStopped(stoppedMessage(error.what(), scan, i, direction), 0);
    }
  }
}

// The no-cards end is for a database with nothing to do. Old files that count no card are still
// converted when others already are (a pass stopped earlier), so that a run finished later leaves
// the same files as one that was never stopped.
bool nothingToConvert(const ScanResult& scan) {
  if (scan.totalActive != 0) return false;
  bool anyOld = false;
  bool anyConverted = false;
  for (const CategoryStatus& category : scan.categories) {
    (category.layout == CategoryLayout::kOld ? anyOld : anyConverted) = true;
  }
  return !(anyOld && anyConverted);
}

// The upgrade's screens up to the answer: the title box, then the no-cards end or the notice and
// the question. Returns the run's end when it ends here.
std::optional<RunEnd> askToUpgrade(Platform& platform, const DoorConfig& config,
                                   const ScanResult& scan) {
  showTitleBox(platform.console, config.footerLeft, config.footerRight);
  if (nothingToConvert(scan)) {
    showNoCardsMessage(platform.console);
    platform.clock.sleepSeconds(5);
    return RunEnd::kNoCards;
  }
  if (!askToProceed(platform.console, platform.keyboard, config.footerLeft, config.footerRight)) {
    return RunEnd::kAborted;
  }
  return std::nullopt;
}

// The downgrade's: what it will do and the question, in plain lines. A file in the new layout
// changes layout even when it holds no card, so there is nothing to do only when no file has it.
std::optional<RunEnd> askToDowngrade(Platform& platform, const ScanResult& scan) {
  if (scan.categoriesToConvert == 0) {
    showNothingToDowngrade(platform.console);
    return RunEnd::kNoCards;
  }
  auto ask = [&] {
    showDowngradeQuestion(platform.console, scan.totalActive, scan.categoriesToConvert);
  };
  ask();
  if (!waitForAnswer(platform.keyboard, ask)) return RunEnd::kAborted;
  return std::nullopt;
}

}  // namespace

int exitStatus(RunEnd end) {
  switch (end) {
    case RunEnd::kCompleted:
    case RunEnd::kNoCards:
      return 0;
    case RunEnd::kUsage:
      return 2;
    case RunEnd::kAborted:
      return 3;
  }
  return 1;
}

RunEnd runConversion(Platform& platform, Direction direction, const RunOptions& options) {
  const bool upgrade = direction == Direction::kUpgrade;
  // A window too small for the upgrade's screens is refused before anything is read or drawn.
  if (upgrade) requireRoomForScreens(platform.console);
  if (platform.commandTail.empty()) {
    if (upgrade) {
      showUsageScreen(platform.console);
    } else {
      showDowngradeUsage(platform.console);
    }
    return RunEnd::kUsage;
  }

  // Everything is read and checked before the screen changes or a question is asked.
  DoorConfig config = loadDoorConfig(platform.files, platform.commandTail);
  refuseConfigurationAsLockFile(platform.files, platform.commandTail, direction);
  // A directory that holds none of the category files is no door's: no lock file is made there.
  const int n = static_cast<int>(config.categories.size());
  // The directory is listed once, for every category's name.
  const DirectoryListing listing =
      n > 0 ? listCategoryDirectory(platform.files, "") : DirectoryListing{};
  const std::vector<int> missing = missingCategories(platform.files, listing, n);
  refuseWhenNoCategoryIsHere(platform.files, missing, config, platform.commandTail);
  // Every directory a category file lies in is locked before any card file is read.
  RunLocks locks(direction, platform.notes);
  locks.lock(*platform.files.openDirectory("."));
  ScanResult scan;
  try {
    scan = scanCategories(platform.files, listing, n, direction,
                          [&locks](Directory& directory) { locks.lock(directory); });
    locks.requireLockFiles(scan);
  } catch (const ScanError& error) {
    throw withMissingNamed(error, missing, config, platform.commandTail);
  }
  refuseConfigurationAsTempFile(platform.files, platform.commandTail, scan);
  // Read, like the scan, before anything is drawn: the codes the run gives come after the
  // highest believable one. A clock behind it refuses --backdate before the question; the cards
  // whose codes are passed over are named once the screens are gone.
  DatabaseCodes codes;
  if (upgrade) {
    const DateCodeParts clock = clockNow(platform.clock);
    codes = highestDateCode(scan, clock);
    for (std::string& note : passedOverNotes(codes, clock)) platform.notes.push_back(note);
    if (options.backdate) refuseBackdateBehindFiles(codes, clock);
  }

  const std::optional<RunEnd> early =
      upgrade ? askToUpgrade(platform, config, scan) : askToDowngrade(platform, scan);
  if (early) return *early;

  // From here on the run changes files: a power cut must leave its lock files whole.
  locks.makeDurable();
  convertAll(platform, config, scan, direction, options, codes);
  if (upgrade) {
    showCompletion(platform.console);
  } else {
    showDowngradeCompletion(platform.console, scan.categoriesToConvert);
  }
  return RunEnd::kCompleted;
}

}  // namespace grt
