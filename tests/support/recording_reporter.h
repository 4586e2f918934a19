#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/report/reporter.h"

namespace doraviz::test {

// A Reporter that keeps what it was asked to show, for tests to compare. `onMessage` runs as each
// message is shown, so a test can look at the world at that moment (is the port still open? what
// time is it?).
class RecordingReporter final : public Reporter {
 public:
  struct Message {
    std::string caption;
    std::string text;
    MessageKind kind;
    bool operator==(const Message&) const = default;
    // Shown in a failed comparison as the box would show it.
    friend void PrintTo(const Message& message, std::ostream* os) {
      *os << '"' << message.caption << ": " << message.text << '"';
    }
  };

  void showMessage(MessageKind kind, const std::string& text, const std::string& caption) override {
    {
      std::lock_guard lock(mutex_);
      messages_.push_back({caption, text, kind});
    }
    if (onMessage) onMessage();
  }
  void setProgressRange(int32_t low, int32_t high) override {
    std::lock_guard lock(mutex_);
    range_ = {low, high};
  }
  void setProgressPosition(int32_t position) override {
    std::lock_guard lock(mutex_);
    positions_.push_back(position);
  }

  std::vector<Message> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<int32_t> positions() const {
    std::lock_guard lock(mutex_);
    return positions_;
  }
  std::function<void()> onMessage;

  std::pair<int32_t, int32_t> range() const {
    std::lock_guard lock(mutex_);
    return range_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  std::vector<int32_t> positions_;
  std::pair<int32_t, int32_t> range_{0, 0};
};

}  // namespace doraviz::test
