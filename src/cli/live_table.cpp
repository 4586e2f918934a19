/*
 * Shows one line per board on stderr, redrawn in place on a terminal, or printed once as each
 * board finishes when the table is not live. Workers change rows under the mutex and mark the
 * table dirty; a redraw thread picks the changes up at its next tick. Drawing relies on
 * linesOnScreen_, the number of lines the cursor has to climb to overwrite the last table. Methods
 * ending in Locked expect the caller to hold the mutex.
 */
#include "cli/live_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "cli/console.h"
#include "core/text/byte_text.h"

namespace doraviz::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);  // ten times a second at most
constexpr size_t kDefaultColumns = 80;
constexpr size_t kDefaultLines = 24;

// Columns of the terminal on stderr.
size_t ColumnsOfStderr() {
  const size_t columns = TerminalColumns();
  return columns > 0 ? columns : kDefaultColumns;
}

size_t LinesOfStderr() {
  const size_t lines = TerminalLines();
  return lines > 0 ? lines : kDefaultLines;
}

// Width counts characters, not bytes. A longer text comes back whole; cutting to the terminal is
// left to LiveTableLines.
std::string Padded(const std::string& text, size_t width, bool right = false) {
  const size_t length = Utf8Length(text);
  if (length >= width) return text;
  const std::string blanks(width - length, ' ');
  return right ? blanks + text : text + blanks;
}

// Reads "12/40", or "12/?" while the count is unknown.
std::string Progress(const BoardRow& row) {
  return std::to_string(row.received) + "/" + (row.count ? std::to_string(*row.count) : "?");
}

}  // namespace

std::vector<std::string> LiveTableLines(const std::vector<BoardRow>& rows,
                                        const std::vector<bool>& atWork,
                                        const std::vector<std::string>& lines, size_t columns,
                                        size_t height) {
  // A line as wide as the terminal or wider would wrap, and the cursor would no longer go back up
  // to the table's first line; the cursor's own line is below the table.
  const size_t width = std::max<size_t>(columns, 2) - 1;
  // The lower bound of 2 keeps the unsigned subtraction from wrapping and leaves room for at least
  // one line.
  const size_t room = std::max<size_t>(height, 2) - 1;
  std::vector<size_t> shown;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].shown) shown.push_back(i);

  std::vector<bool> kept(rows.size(), shown.size() <= room);
  if (shown.size() > room) {
    // One line for the count; the rows at work first, then finished ones while there is room.
    size_t left = room - 1;
    // With height 5 the room is 4, so 3 rows fit beside the count. Of 6 rows with 2 at work, both
    // of those and one finished row stay, and the last line reads "... 3 more boards: 3 finished,
    // 0 at work".
    for (bool working : {true, false})
      for (size_t i : shown)
        if (left > 0 && atWork[i] == working && !kept[i]) {
          kept[i] = true;
          --left;
        }
  }

  std::vector<std::string> table;
  size_t hiddenWorking = 0, hiddenFinished = 0;
  // Walks the rows in their own order, so those kept do not change places when a board finishes.
  for (size_t i : shown) {
    if (kept[i])
      table.push_back(Utf8Prefix(lines[i], width));
    else
      ++(atWork[i] ? hiddenWorking : hiddenFinished);
  }
  if (hiddenWorking + hiddenFinished > 0) {
    const size_t hidden = hiddenWorking + hiddenFinished;
    const std::string count = "... " + std::to_string(hidden) + " more board" +
                              (hidden == 1 ? "" : "s") + ": " + std::to_string(hiddenFinished) +
                              " finished, " + std::to_string(hiddenWorking) + " at work";
    table.push_back(Utf8Prefix(count, width));
  }
  return table;
}

bool LiveTable::CanRedraw() {
  return StderrIsTerminal() && EnableCursorMovement();
}

LiveTable::LiveTable(std::vector<BoardRow> rows, bool live)
    : live_(live), rows_(std::move(rows)), atWork_(rows_.size(), true) {
  // Without a live table no thread exists, and stop() finds nothing to join.
  if (live_) redrawer_ = std::thread([this] { redrawLoop(); });
}

LiveTable::~LiveTable() {
  stop();
}

void LiveTable::setReceived(size_t row, int32_t received) {
  std::lock_guard lock(mutex_);
  // An unchanged count does not mark the table dirty, which saves a redraw.
  if (row >= rows_.size() || rows_[row].received == received) return;
  rows_[row].received = received;
  dirty_ = true;
}

BoardRow LiveTable::row(size_t row) const {
  std::lock_guard lock(mutex_);
  return row < rows_.size() ? rows_[row] : BoardRow{};
}

void LiveTable::setStatus(size_t row, const std::string& type, std::optional<int32_t> count,
                          const std::string& state) {
  std::lock_guard lock(mutex_);
  if (row >= rows_.size()) return;
  rows_[row].type = type;
  rows_[row].count = count;
  rows_[row].state = state;
  dirty_ = true;
}

void LiveTable::finish(size_t row, const std::string& state) {
  std::lock_guard lock(mutex_);
  if (row >= rows_.size()) return;
  rows_[row].state = state;
  atWork_[row] = false;
  dirty_ = true;
  // The widths are those of this moment, so lines printed earlier may be narrower.
  if (!live_) {
    std::fprintf(stderr, "%s\n", lineLocked(rows_[row]).c_str());
    std::fflush(stderr);
  }
}

void LiveTable::hide(size_t row) {
  std::lock_guard lock(mutex_);
  if (row >= rows_.size()) return;
  rows_[row].shown = false;
  dirty_ = true;
}

// The table is erased, `print` writes where it stood, and the next tick draws it again below. The
// lock is held throughout so that no redraw cuts into the output; workers reporting meanwhile
// wait. Call it before stop(), after which nothing redraws the table.
void LiveTable::printAbove(const std::function<void()>& print) {
  std::lock_guard lock(mutex_);
  if (live_) {
    std::fputs(eraseSequenceLocked().c_str(), stderr);
    std::fflush(stderr);
    dirty_ = true;
  }
  print();
  std::fflush(stdout);
}

void LiveTable::stop() {
  {
    std::lock_guard lock(mutex_);
    // Lets the destructor follow an explicit stop() without a second join or draw.
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined with the mutex released, because the loop needs it to see stopping_ and leave.
  if (redrawer_.joinable()) redrawer_.join();
  std::lock_guard lock(mutex_);
  // Shows changes made since the last tick, so the final states stay on screen.
  if (live_ && dirty_) drawLocked();
}

void LiveTable::redrawLoop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Waiting releases the mutex to the workers. They do not wake the loop, so changes within one
    // interval share a draw; only stop() cuts the wait short.
    wake_.wait_for(lock, kRedrawInterval, [this] { return stopping_; });
    if (!stopping_ && dirty_) drawLocked();
  }
}

std::string LiveTable::eraseSequenceLocked() {
  // Back to the table's first line, then everything below the cursor goes.
  std::string erase;
  // For 3 lines: up 3, back to column one, clear to the end of the screen. Zeroing the count makes
  // a second erase before the next draw do nothing.
  if (linesOnScreen_ > 0) erase = "\x1b[" + std::to_string(linesOnScreen_) + "A\r\x1b[J";
  linesOnScreen_ = 0;
  return erase;
}

void LiveTable::drawLocked() {
  // One write for the whole table, so the terminal never shows it half drawn.
  std::vector<std::string> lines;
  lines.reserve(rows_.size());
  // Hidden rows get an empty line so that indices still match rows_ and atWork_.
  for (const BoardRow& row : rows_) lines.push_back(row.shown ? lineLocked(row) : std::string());
  std::string screen = eraseSequenceLocked();
  const std::vector<std::string> table =
      LiveTableLines(rows_, atWork_, lines, ColumnsOfStderr(), LinesOfStderr());
  // The newline after the last line leaves the cursor just below the table, where the next erase
  // counts from.
  for (const std::string& line : table) screen += line + "\n";
  std::fwrite(screen.data(), 1, screen.size(), stderr);
  std::fflush(stderr);
  linesOnScreen_ = table.size();
  dirty_ = false;
}

std::string LiveTable::lineLocked(const BoardRow& row) const {
  // Columns as wide as their widest entry, so the rows line up.
  size_t portWidth = 0, typeWidth = 0, progressWidth = 0;
  // Hidden rows do not widen the columns. The state comes last and needs no padding.
  for (const BoardRow& other : rows_) {
    if (!other.shown) continue;
    portWidth = std::max(portWidth, Utf8Length(other.port));
    typeWidth = std::max(typeWidth, Utf8Length(other.type));
    progressWidth = std::max(progressWidth, Progress(other).size());
  }
  return Padded(row.port, portWidth) + "  " + Padded(row.type, typeWidth) + "  " +
         Padded(Progress(row), progressWidth, true) + "  " + row.state;
}

}  // namespace doraviz::cli
