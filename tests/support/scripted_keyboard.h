#pragma once

#include <deque>
#include <optional>
#include <string>

#include "platform/keyboard.h"

namespace grt::test {

// Keys typed in advance; once they are used up the input has ended.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::deque<std::string> keys = {}) : keys_(std::move(keys)) {}

  std::optional<std::string> waitKey() override {
    ++waits_;
    if (keys_.empty()) return std::nullopt;
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }

  int waits() const { return waits_; }
  // The keys not read yet.
  std::size_t left() const { return keys_.size(); }

 private:
  std::deque<std::string> keys_;
  int waits_ = 0;
};

}  // namespace grt::test
