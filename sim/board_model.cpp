#include "sim/board_model.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "core/protocol/board_commands.h"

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
  std::chrono::nanoseconds moment() const override { return inner_.moment(); }

 private:
  BoardOutput& inner_;
  std::optional<size_t> limit_;
  size_t& sent_;
  bool& hungUp_;
};

void AnswerProbe(BoardModel& board, BoardOutput& out) {
  const BoardConfig& config = board.config();
  out.send(std::string(1, config.probeAnswer));
  if (config.probeAnswer == '%') out.send(config.probeExtra);
}

void AnswerStatus(BoardModel& board, BoardOutput& out) {
  out.send(board.statusReply());
}

void CountG(BoardModel& board, BoardOutput&) {
  ++board.state().gCount;
}

using Handler = std::unique_ptr<BoardSession> (*)(BoardModel& board, const std::string& command,
                                                  BoardOutput& out);

// A command answered at once, with no exchange after it.
template <void (*answer)(BoardModel&, BoardOutput&)>
std::unique_ptr<BoardSession> Answer(BoardModel& board, const std::string&, BoardOutput& out) {
  answer(board, out);
  return nullptr;
}

// A command that starts an exchange of its own.
template <std::unique_ptr<BoardSession> (*start)(BoardModel&, BoardOutput&)>
std::unique_ptr<BoardSession> Start(BoardModel& board, const std::string&, BoardOutput& out) {
  return start(board, out);
}

// How the board takes a command at its prompt.
enum class Form {
  kWhole,   // exactly its bytes; a command of one byte is taken as it comes
  kFramed,  // its first byte, then anything up to its end byte, its handler judging the rest
};

constexpr size_t kMaxFramedCommand = 32;  // a framed command that runs longer is line noise

// A command the board knows: its bytes from board_commands.h (the start of a framed one), how it
// is taken, the name its faults are set under in BoardConfig (silentTo, rawReplies; none for a
// command the board never answers), and its handler. The first byte picks the row, so this table
// is also the gate at the prompt: any other byte there is line noise.
struct CommandRow {
  std::string_view bytes;
  Form form;
  char end;  // the end byte of a framed command
  std::string_view faultName;
  Handler run;
};

constexpr CommandRow kCommands[] = {
    {board::kProbe, Form::kWhole, 0, board::kProbe, Answer<AnswerProbe>},
    {board::kStatus, Form::kWhole, 0, board::kStatus, Answer<AnswerStatus>},
    {board::kHeader, Form::kWhole, 0, board::kHeader, Answer<AnswerHeader>},
    {board::kRecords, Form::kWhole, 0, board::kRecords, Answer<AnswerRecords>},
    {board::kSendG, Form::kWhole, 0, {}, Answer<CountG>},
    {board::kSpeciesDownload, Form::kWhole, 0, board::kSpeciesDownload,
     Start<StartSpeciesDownload>},
    // The loader command's faults go by "%h", the name board-sim's --silent takes.
    {board::kLoaderCommandStart, Form::kFramed, board::kLoaderCommandEnd, "%h", StartLoader},
};

constexpr bool FirstBytesDiffer() {
  for (size_t i = 0; i < std::size(kCommands); ++i)
    for (size_t j = 0; j < i; ++j)
      if (kCommands[i].bytes.front() == kCommands[j].bytes.front()) return false;
  return true;
}
static_assert(FirstBytesDiffer(), "the prompt tells the commands apart by their first byte");

const CommandRow* CommandStartingWith(char first) {
  for (const CommandRow& row : kCommands)
    if (row.bytes.front() == first) return &row;
  return nullptr;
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
  // While it boots after a burn the board takes nothing and says nothing; one that never comes
  // back stays so.
  if (state_.neverBack) return;
  if (state_.bootsUntil) {
    if (line.moment() < *state_.bootsUntil) return;
    state_.bootsUntil.reset();
  }
  state_.received.push_back(byte);

  if (session_) {
    if (!session_->receive(byte, out)) session_.reset();
    return;
  }

  const char c = static_cast<char>(byte);
  const CommandRow* row = CommandStartingWith(pending_.empty() ? c : pending_.front());
  if (!row) return;  // anything else at the prompt is line noise
  pending_.push_back(c);
  const bool taken = row->form == Form::kWhole ? pending_ == row->bytes : c == row->end;
  if (taken) {
    std::string command;
    command.swap(pending_);
    runCommand(command, out);
  } else if (row->form == Form::kWhole ? !row->bytes.starts_with(pending_)
                                       : pending_.size() > kMaxFramedCommand) {
    pending_.clear();
  }
}

void BoardModel::runCommand(const std::string& command, BoardOutput& out) {
  const CommandRow& row = *CommandStartingWith(command.front());
  state_.commands.push_back(command);
  if (!row.faultName.empty() && !beginAnswer(std::string(row.faultName), out)) return;
  session_ = row.run(*this, command, out);
}

}  // namespace doraviz::sim
