#include "run/prompt.h"

#include <optional>

#include "screen/screen_texts.h"

namespace grt {

bool waitForAnswer(Keyboard& keyboard, const std::function<void()>& redraw) {
  // The queue is deliberately not emptied first: a key typed while the screen was drawn answers.
  for (;;) {
    std::optional<std::string> key = keyboard.waitKey();
    if (!key) return false;  // no key can come any more: nothing is converted
    if (!key->empty()) return *key == "P" || *key == "p";
    // Resumed after a stop: the shell has written on the screen, so the prompt may be gone.
    redraw();
  }
}

bool askToProceed(Console& console, Keyboard& keyboard, const std::string& footerLeft,
                  const std::string& footerRight) {
  showNoticeAndPrompt(console);
  return waitForAnswer(keyboard, [&] {
    showTitleBox(console, footerLeft, footerRight);
    showNoticeAndPrompt(console);
  });
}

}  // namespace grt
