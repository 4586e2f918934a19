#include "board_model.h"

#include <algorithm>
#include <cstdio>

namespace doraviz::sim {

namespace {

// Counts what the board sends, so that a configured hang-up happens after exactly so many bytes.
class CountingOutput final : public BoardOutput {
 public:
  CountingOutput(BoardOutput& inner, std::optional<size_t> limit, size_t& sent, bool& hungUp)
      : inner_(inner), limit_(limit), sent_(sent), hungUp_(hungUp) {}

  void send(const uint8_t* bytes, size_t count) override {
    if (hungUp_) return;
    if (limit_ && sent_ + count >= *limit_) {
      size_t allowed = *limit_ - std::min(sent_, *limit_);
      inner_.send(bytes, allowed);
      sent_ += allowed;
      hangUp();
      return;
    }
    inner_.send(bytes, count);
    sent_ += count;
  }
  void pause(std::chrono::milliseconds quiet) override {
    if (!hungUp_) inner_.pause(quiet);
  }
  void hangUp() override {
    if (hungUp_) return;
    hungUp_ = true;
    inner_.hangUp();
  }

 private:
  BoardOutput& inner_;
  std::optional<size_t> limit_;
  size_t& sent_;
  bool& hungUp_;
};

bool IsCommandLetter(uint8_t byte) {
  return byte >= 'a' && byte <= 'd';
}

}  // namespace

std::vector<std::string> MakeRecords(int count, size_t width) {
  std::vector<std::string> records;
  records.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%d,2026-06-%02d,%02d:%02d:%02d,SP%03d,%d", i, 1 + i % 28,
                  i / 3600 % 24, i / 60 % 60, i % 60, i % 26, 1 + i % 9);
    records.emplace_back(text);
    if (records.back().size() + 1 < width)
      records.back() += "," + std::string(width - records.back().size() - 1, 'n');
  }
  return records;
}

BoardModel::BoardModel(BoardConfig config) : config_(std::move(config)) {
  state_.versionCode = config_.versionCode;
}

std::string BoardModel::statusReply() const {
  char fields[128];
  std::snprintf(fields, sizeof fields, "%s,%d,%d,%d", config_.typeName.c_str(), state_.versionCode,
                config_.recordCount(), config_.recordCapacity);
  if (config_.framedStatus) return std::string("%b:") + fields + "#";
  return fields + config_.statusTrailer;
}

bool BoardModel::beginAnswer(const std::string& command, BoardOutput& out) {
  if (config_.silentTo.count(command)) return false;
  if (config_.replyDelay.count() > 0) out.pause(config_.replyDelay);
  auto raw = config_.rawReplies.find(command);
  if (raw != config_.rawReplies.end()) {
    out.send(raw->second);
    return false;
  }
  return true;
}

void BoardModel::receive(uint8_t byte, BoardOutput& line) {
  if (hungUp_) return;
  CountingOutput out(line, config_.hangUpAfterBytesSent, bytesSent_, hungUp_);
  state_.received.push_back(byte);

  if (session_) {
    if (!session_->receive(byte, out)) session_.reset();
    return;
  }

  if (pending_.empty()) {
    if (byte == 'g') {
      ++state_.gCount;
      state_.commands.emplace_back("g");
      return;
    }
    if (byte == 'f') {
      state_.commands.emplace_back("f");
      if (beginAnswer("f", out)) session_ = StartSpeciesDownload(*this, out);
      return;
    }
    if (IsCommandLetter(byte) || byte == '%') pending_.push_back(static_cast<char>(byte));
    return;  // anything else at the prompt is line noise
  }

  pending_.push_back(static_cast<char>(byte));
  if (byte == '#') {
    std::string command;
    command.swap(pending_);
    runCommand(command, out);
  } else if (pending_.front() != '%' || pending_.size() > 32) {
    pending_.clear();  // a letter command is the letter and '#'; a loader command is short
  }
}

void BoardModel::runCommand(const std::string& command, BoardOutput& out) {
  state_.commands.push_back(command);
  if (command.front() == '%') {
    if (beginAnswer("%h", out)) session_ = StartLoader(*this, command, out);
    return;
  }
  if (!beginAnswer(command, out)) return;
  if (command == "a#") {
    out.send(std::string(1, config_.probeAnswer));
    if (config_.probeAnswer == '%') out.send(config_.probeExtra);
  } else if (command == "b#") {
    out.send(statusReply());
  } else if (command == "c#") {
    AnswerHeader(*this, out);
  } else if (command == "d#") {
    AnswerRecords(*this, out);
  }
}

}  // namespace doraviz::sim
