#include "run/door_config.h"

#include <memory>

#include "cards/card_records.h"
#include "platform/errors.h"
#include "text/message_text.h"

namespace grt {

namespace {

// Lines 1 to 9 belong to the door; the category list starts behind them.
constexpr int kFixedLines = 9;
constexpr int kFooterLeftLine = 2;
constexpr int kFooterRightLine = 6;

// The door pads its texts with spaces only; a tab is part of the text and stays.
std::string withoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string withoutLeadingBlanks(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// DOS editors end a text file with a Ctrl-Z byte: the file ends there, and whatever follows it
// (often nothing more than that byte) is no line of the configuration.
constexpr char kDosEndOfFile = '\x1A';

class ConfigLines {
 public:
  explicit ConfigLines(std::unique_ptr<TextFile> file) : file_(std::move(file)) {}

  bool atEnd() { return ended_ || file_->atEnd(); }

  std::string readLine() {
    TextLine line = file_->readLine(kLongestConfigLine);
    ++linesRead_;
    std::size_t end = line.text.find(kDosEndOfFile);
    if (end != std::string::npos) {
      line.text.erase(end);
      ended_ = true;
    } else if (line.cut) {
      throw DataError(file_->name(),
                      "line " + std::to_string(linesRead_) + " is longer than " +
                          withThousandsSeparators(static_cast<std::int64_t>(kLongestConfigLine)) +
                          " bytes, more than any line of a door configuration");
    }
    return std::move(line.text);
  }

  void close() { file_->close(); }

 private:
  // Dropping it on any way out closes the file.
  std::unique_ptr<TextFile> file_;
  int linesRead_ = 0;
  bool ended_ = false;
};

}  // namespace

DoorConfig loadDoorConfig(FileSystem& files, const std::string& path) {
  ConfigLines file(files.openTextFile(path));

  DoorConfig config;
  for (int line = 1; line <= kFixedLines; ++line) {
    // A file this short is not a door configuration at all (often the wrong file was named);
    // saying so is clearer than failing on a missing line somewhere inside the reader.
    if (file.atEnd()) {
      throw DataError(path, "has " + countOf(line - 1, "line") +
                                "; a door configuration has at least " +
                                std::to_string(kFixedLines));
    }
    std::string text = file.readLine();
    if (line == kFooterLeftLine) config.footerLeft = withoutTrailingBlanks(std::move(text));
    if (line == kFooterRightLine) config.footerRight = withoutTrailingBlanks(std::move(text));
  }

  // The list ends at the end of the file, at a line of blanks only, or with the thirtieth name;
  // nothing behind that is read.
  while (config.categories.size() < static_cast<std::size_t>(kMaxCategories) && !file.atEnd()) {
    std::string name = withoutLeadingBlanks(file.readLine());
    if (name.empty()) break;
    config.categories.push_back(withoutTrailingBlanks(std::move(name)));
  }

  file.close();
  return config;
}

}  // namespace grt
