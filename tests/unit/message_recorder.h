#pragma once

#include <functional>
#include <string>
#include <vector>

#include "report/reporter.h"

namespace doraviz::test {

// A Reporter that keeps every message it was asked to show. `onMessage` runs as each message is
// shown, so a test can look at the world at that moment (is the port still open? what time is it?).
class MessageRecorder final : public Reporter {
 public:
  struct Message {
    std::string text;
    std::string caption;
    bool operator==(const Message&) const = default;
  };

  void showMessage(const std::string& text, const std::string& caption) override {
    messages.push_back({text, caption});
    if (onMessage) onMessage();
  }

  std::vector<Message> messages;
  std::function<void()> onMessage;
};

}  // namespace doraviz::test
