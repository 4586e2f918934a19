// The main window's short exchanges with the board of the chosen port: the status query on a
// choice of port and "!!!". Each runs on a worker, one at a time, so the window keeps answering
// while the board does (half a second, more for a silent port).
#include "core/link/serial_link.h"
#include "core/send_g/send_g.h"
#include "core/status/status_reply.h"
#include "ui/app/main_dialog.h"
#include "ui/common/board_globals.h"
#include "ui/common/resources.h"
#include "ui/common/ui_thread.h"

namespace doraviz::ui {
namespace {

// What the operator reads when "!!!" could not reach the board: the port, why, and what to do.
QString SendGFailureText(const std::string& failure) {
  return QStringLiteral("The \"g\" byte was not sent.\n\n") + QString::fromStdString(failure) +
         QStringLiteral(
             ".\n\nCheck that the board is plugged in and that no other program holds its port, "
             "then press \"!!!\" again.");
}

}  // namespace

void CDoravizDlg::QueryBoardStatus() {
  const std::optional<std::string> port = selectedPortName();
  if (!port) return;
  // The newest choice wins: whatever an older one brings is not shown.
  const uint64_t choice = ++m_statusChoice;
  m_statusPending = true;
  if (!m_statusCursor) m_statusCursor.emplace();
  updateBoardControls();
  if (m_exchangeRunning) {
    m_nextStatusPort = *port;  // asked once the exchange under way has let go of its port
    return;
  }
  startStatusQuery(*port, choice);
}

void CDoravizDlg::startStatusQuery(const std::string& port, uint64_t choice) {
  m_exchangeRunning = true;
  Environment& env = env_;
  m_exchanges.start([this, &env, port, choice] {
    std::optional<StatusAnswer> answer = AskBoardStatus(env, port);
    CallOnUiThread(this, Delivery::Posted,
                   [this, choice, port, answer] { statusArrived(choice, port, answer); });
  });
}

void CDoravizDlg::statusArrived(uint64_t choice, const std::string& port,
                                const std::optional<StatusAnswer>& answer) {
  exchangeEnded();
  if (choice != m_statusChoice) return;  // a newer choice is being asked
  m_statusPending = false;
  m_statusCursor.reset();
  updateBoardControls();
  // A query that failed (the port cannot be opened, the write or the read failed) shows what a
  // rejected reply shows: the line never goes on naming the board chosen before.
  g_boardRecordCount = answer ? answer->recordCount() : 0;
  g_boardStatus = answer ? answer->status : std::nullopt;
  g_boardStatusPort = port;
  m_statusLine->setText(QString::fromStdString(answer ? answer->line : kFallbackStatusLine));
  m_statusLine->setCursorPosition(0);  // a line longer than the box shows its start
}

void CDoravizDlg::OnSendG() {
  std::optional<std::string> port = selectedPortName();
  if (!port || waitingForBoard()) return;
  m_exchangeRunning = true;
  updateBoardControls();
  Environment& env = env_;
  m_exchanges.start([this, &env, name = *port] {
    std::string opened = name, failure;
    if (PortHandle board = OpenBoardPort(env, opened, &failure)) {
      if (!SendG(*board, env.clock)) failure = name + ": the byte could not be sent (unplugged?)";
    }
    CallOnUiThread(this, Delivery::Posted, [this, failure] { sendGEnded(failure); });
  });
}

void CDoravizDlg::sendGEnded(const std::string& failure) {
  exchangeEnded();
  updateBoardControls();
  if (!failure.empty()) services_.messageBoxes.show(this, ProgramName(), SendGFailureText(failure));
}

void CDoravizDlg::exchangeEnded() {
  m_exchangeRunning = false;
  if (m_going || !m_nextStatusPort) return;
  const std::string port = std::move(*m_nextStatusPort);
  m_nextStatusPort.reset();
  startStatusQuery(port, m_statusChoice);
}

void CDoravizDlg::updateBoardControls() {
  const bool free = !m_allBoardsWorking && !waitingForBoard();
  for (QWidget* control :
       {static_cast<QWidget*>(m_findButton), static_cast<QWidget*>(m_retrieveButton),
        static_cast<QWidget*>(m_manageButton), static_cast<QWidget*>(m_sendGButton),
        static_cast<QWidget*>(m_allBoardsButton)})
    control->setEnabled(free);
  // Another port may be chosen while the board is asked: the newest choice wins.
  m_portList->setEnabled(!m_allBoardsWorking);
}

}  // namespace doraviz::ui
