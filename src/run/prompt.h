#pragma once

// The one question the program asks: whether to convert. The screen draws it; the answer, and
// drawing it again after a stop, belong to the run.

#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace grt {

// Waits for one key in answer to a prompt already on the screen: true for "P" or "p", false for
// any other key and when the input has ended. A key typed before the prompt answers it. When the
// program is resumed after a stop (Ctrl-Z, then fg) `redraw` draws the question again, and the
// wait goes on.
bool waitForAnswer(Keyboard& keyboard, const std::function<void()>& redraw);

// grtbook-upgrade's question: the notice and the prompt under the title box, which a resumed
// program draws again with the two captions.
bool askToProceed(Console& console, Keyboard& keyboard, const std::string& footerLeft,
                  const std::string& footerRight);

}  // namespace grt
