/*
 * Keeps the console window's title on the pass. startCategory and cardWritten update the file name
 * and the count, and redraw the title only when the console reports that a new one is due. The
 * destructor hands the window its own title back.
 */
#include "run/pass_progress.h"

#include <algorithm>

#include "text/message_text.h"

namespace grt {

std::string timeLeftText(std::int64_t seconds) {
  if (seconds <= 0) return "";
  if (seconds < 60) return "about " + std::to_string(seconds) + " s left";
  // Rounds to the nearest minute: 3780 s gives (3780 + 30) / 60 = 63, which is "about 1 h 3 min
  // left". 89 s gives 1 min.
  const std::int64_t minutes = (seconds + 30) / 60;
  if (minutes < 60) return "about " + std::to_string(minutes) + " min left";
  std::string text = "about " + withThousandsSeparators(minutes / 60) + " h";
  // A whole number of hours drops the minutes: 3600 s gives "about 1 h left".
  if (minutes % 60 != 0) {
    // Appended piece by piece: g++ 12 at -O3 warns of a false overlap in " " + std::string.
    text += ' ';
    text += std::to_string(minutes % 60);
    text += " min";
  }
  return text + " left";
}

PassProgress::PassProgress(Console& console, Direction direction, std::int64_t cards,
                           const CardStamps* stamps)
    : console_(console), direction_(direction), cards_(cards), stamps_(stamps) {}

PassProgress::~PassProgress() { console_.restoreWindowTitle(); }

void PassProgress::startCategory(const std::string& fileName) {
  fileName_ = fileName;
  if (console_.windowTitleDue()) show();
}

void PassProgress::cardWritten() {
  ++done_;
  if (console_.windowTitleDue()) show();
}

void PassProgress::show() {
  // A category may have taken cards since the scan counted them.
  const std::int64_t total = std::max(cards_, done_);
  std::string title = std::string(programName(direction_)) + ": " + withoutControlBytes(fileName_) +
                      ", " + withThousandsSeparators(done_) + " of " +
                      groupedCountOf(total, "card");
  // With no stamps (the downgrade) the time is 0, so no time is appended.
  const std::string left = timeLeftText(stamps_ ? stamps_->secondsToWait(total - done_) : 0);
  if (!left.empty()) title += ", " + left;
  console_.showWindowTitle(title);
}

}  // namespace grt
