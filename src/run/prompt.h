#pragma once

// The one question the program asks: whether to convert. The screen draws it; the answer, and
// drawing it again after a stop, belong to the run.

#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace grt {

// Shows the notice and the prompt and waits for one key: true for "P" or "p", false for any other
// key and when the input has ended. A key typed before the prompt answers it. When the program is
// resumed after a stop (Ctrl-Z, then fg) it draws the title box with the two captions, the notice
// and the prompt again, and goes on waiting.
bool askToProceed(Console& console, Keyboard& keyboard, const std::string& footerLeft,
                  const std::string& footerRight);

}  // namespace grt
