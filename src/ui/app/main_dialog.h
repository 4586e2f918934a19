#pragma once

#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/link/environment.h"
#include "core/link/port.h"
#include "core/link/stop_request.h"
#include "core/status/status_query.h"
#include "ui/common/wait_cursor.h"
#include "ui/common/window_services.h"
#include "ui/common/worker_tracker.h"

namespace doraviz::ui {

// The main window: the port list, the status line, the progress bar and the buttons from which
// every board operation starts. It closes with its close box, the Close entry of its system menu,
// Esc, or Enter where no push button has the focus; closing waits for the workers it started.
class CDoravizDlg final : public QDialog {
  Q_OBJECT

 public:
  // System-menu commands: the About entry, and the standard ones the window's own menu offers
  // where the window manager's menu cannot be reached.
  static constexpr uint32_t kAboutCommand = 16;
  static constexpr uint32_t kMinimizeCommand = 0xF020;
  static constexpr uint32_t kCloseCommand = 0xF060;

  CDoravizDlg(Environment& env, WindowServices services, QWidget* parent = nullptr);
  ~CDoravizDlg() override;

  Environment& environment() { return env_; }
  WorkerTracker& workers() { return m_workers; }
  QComboBox* portList() { return m_portList; }
  QLineEdit* statusLine() { return m_statusLine; }
  QProgressBar* progressBar() { return m_progress; }

  // The window's own system menu; null where the entry went into the window manager's menu.
  QMenu* systemMenu() { return m_systemMenu; }

  // Adds a port to the port list in its sort order; the selection stays as it was. The entry
  // reads as the port's short name (on Windows with its friendly name), its whole name on
  // hovering, and keeps the whole name as the port its operations open.
  int addPortEntry(const PortIdentity& port);
  int addPortEntry(const QString& name) {
    return addPortEntry(NameOnlyIdentity(name.toStdString()));
  }

  // The port of the selected entry of the port list, or nothing when none is selected. Text typed
  // into the list's edit field is never a port name.
  std::optional<std::string> selectedPortName() const;

  // A status query or "!!!" is under way: the buttons that start a board operation are off until
  // the status of the chosen port has come, so an upload sizes its progress for that board.
  bool waitingForBoard() const { return m_statusPending || m_exchangeRunning; }

 public slots:
  void OnSysCommand(uint32_t command, intptr_t parameter);
  void OnFindBoards();
  void OnRetrieveData();
  void QueryBoardStatus();
  void OnManage();
  void OnSendG();
  void OnAllBoards();

 public:
  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void createControls();
  // Puts the About entry into the system menu; in platform files.
  void installSystemMenu(const QString& aboutText);
  void showWaitingNote(bool shown);
  // Turns the controls that start a single-board operation off or on again.
  void enableBoardControls(bool enabled);
  // Sets the buttons that start a board operation as the window's state allows.
  void updateBoardControls();

  // The short exchanges ("b#" of a choice, "!!!") run one at a time on a worker, so the event
  // loop stays free; a choice made meanwhile waits for the exchange under way, the newest first.
  void startStatusQuery(const std::string& port, uint64_t choice);
  void statusArrived(uint64_t choice, const std::string& port,
                     const std::optional<StatusAnswer>& answer);
  void sendGEnded(const std::string& failure);
  void exchangeEnded();
  // Before the window closes: with an upload under way, asks whether to stop it, and stops it on
  // Yes. False when the window is to stay open.
  bool stopUploadsBeforeClosing();

  Environment& env_;
  WindowServices services_;

  PortHandle m_boardPort;
  std::array<char, 255> m_uploadPath{};
  QIcon m_hIcon;
  QLabel* m_picture = nullptr;

  QComboBox* m_portList = nullptr;
  QPushButton* m_findButton = nullptr;
  QProgressBar* m_progress = nullptr;
  QPushButton* m_retrieveButton = nullptr;
  QLineEdit* m_statusLine = nullptr;
  QPushButton* m_manageButton = nullptr;
  QPushButton* m_sendGButton = nullptr;
  QPushButton* m_allBoardsButton = nullptr;
  QLabel* m_waitingNote = nullptr;
  QMenu* m_systemMenu = nullptr;

  // The stop of each upload started here, and whether its worker has ended.
  struct RunningUpload {
    std::shared_ptr<StopRequest> stop;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::vector<RunningUpload> m_uploads;

  WorkerTracker m_workers;

  WorkerTracker m_exchanges;
  bool m_exchangeRunning = false;
  // The status of the latest choice has not come yet; the busy cursor shows meanwhile.
  bool m_statusPending = false;
  std::optional<WaitCursor> m_statusCursor;
  // Counts the choices of port: an answer to an older one is never shown.
  uint64_t m_statusChoice = 0;
  // The latest choice, waiting for the exchange under way.
  std::optional<std::string> m_nextStatusPort;
  bool m_allBoardsWorking = false;
  bool m_going = false;  // the window is being destroyed: no exchange starts any more
};

}  // namespace doraviz::ui
