#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace doraviz::cli {

// One port's line in the table: where it is, what is on it, how far its upload got.
struct BoardRow {
  std::string port;              // the port's file name: ttyUSB0, COM5, demo-board
  std::string type;              // empty until the board's status is known
  int32_t received = 0;          // records received so far
  std::optional<int32_t> count;  // the record count from the board's status
  std::string state;             // probing, uploading, done, failed: reason
  bool shown = true;             // false once the port turned out to hold no board
};

// The lines of the table on a terminal `columns` wide and `height` lines high, each narrower than
// the terminal: every row shown, while they fit in the lines above the cursor's; otherwise, so the
// table never runs past the terminal's top (from where no redraw can reach it), the rows still at
// work (`atWork`) first, finished ones in what room is left, in their order, and a last line that
// counts the rows left out. `lines` are the rows' own, as the table words them.
std::vector<std::string> LiveTableLines(const std::vector<BoardRow>& rows,
                                        const std::vector<bool>& atWork,
                                        const std::vector<std::string>& lines, size_t columns,
                                        size_t height);

// The table of boards that retrieve-all keeps on stderr. On a terminal that understands cursor
// movement it is redrawn in place, at most ten times a second, by a thread of its own; elsewhere
// nothing is drawn and each row is printed once, as a line, when it finishes. The table keeps
// within the terminal's height (LiveTableLines). Rows are updated
// from the boards' workers, so every member may be called from any thread.
class LiveTable {
 public:
  // True when stderr is a terminal on which the table can be redrawn in place.
  static bool CanRedraw();

  LiveTable(std::vector<BoardRow> rows, bool live);
  ~LiveTable();
  LiveTable(const LiveTable&) = delete;
  LiveTable& operator=(const LiveTable&) = delete;

  void setReceived(size_t row, int32_t received);
  // The row as it stands.
  BoardRow row(size_t row) const;
  // The board's status is known: its type and record count (nothing when the status does not
  // tell it), and what it does next.
  void setStatus(size_t row, const std::string& type, std::optional<int32_t> count,
                 const std::string& state);
  // Gives a row its last state; a table that is not live prints the row now.
  void finish(size_t row, const std::string& state);
  // Leaves a row out from now on.
  void hide(size_t row);
  // Runs `print` (output on stdout) with the table off the screen; it comes back below.
  void printAbove(const std::function<void()>& print);
  // Draws the rows as they stand and stops redrawing; the table stays on the screen.
  void stop();

 private:
  void redrawLoop();
  std::string eraseSequenceLocked();
  void drawLocked();
  std::string lineLocked(const BoardRow& row) const;

  const bool live_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<BoardRow> rows_;
  std::vector<bool> atWork_;  // false once a row has its last state
  bool dirty_ = true;
  bool stopping_ = false;
  size_t linesOnScreen_ = 0;
  std::thread redrawer_;
};

}  // namespace doraviz::cli
