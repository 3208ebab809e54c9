/*
 * Builds the lines of a door configuration, nine fixed lines with the two captions chosen by the
 * caller followed by the category names, and joins them into file text with a chosen line end;
 * doorConfigText composes the two with CR LF.
 */
#include "support/door_config_text.h"

namespace grt::test {

std::vector<std::string> doorConfigLines(const std::string& footerLeft,
                                         const std::string& footerRight,
                                         const std::vector<std::string>& categories) {
  // The door's own settings around the captions; the upgrade reads none of them.
  std::vector<std::string> lines = {
      "GRTBOOK 1.3", footerLeft, "C:\\PCB\\GRTBOOK", "SYSOP", "3", footerRight, "Y", "N", "60"};
  lines.insert(lines.end(), categories.begin(), categories.end());
  return lines;
}

std::string configFileText(const std::vector<std::string>& lines, const std::string& lineEnd,
                           bool lastLineEnded) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    // For {"a","b"} with "\n" and lastLineEnded false this gives "a\nb"; an empty list gives an
    // empty string.
    if (i + 1 < lines.size() || lastLineEnded) text += lineEnd;
  }
  return text;
}

std::string doorConfigText(const std::string& footerLeft, const std::string& footerRight,
                           const std::vector<std::string>& categories) {
  return configFileText(doorConfigLines(footerLeft, footerRight, categories));
}

}  // namespace grt::test
