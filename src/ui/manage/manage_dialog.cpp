/*
 * Builds the dialog for one board and fills it from that board's status line. The constructor only
 * creates the controls; the first show event parses m_statusText, formats the results into member
 * strings and copies those into the edits, so the status line must be in place before the dialog
 * is first shown. The edits are found by their numbers, and Enter can read them back into the
 * members before the dialog closes as accepted.
 */
#include "ui/manage/manage_dialog.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <limits>

#include "core/status/status_line_fields.h"
#include "ui/common/controls.h"
#include "ui/common/dialog_keys.h"
#include "ui/common/dialog_units.h"
#include "ui/common/progress_bar.h"
#include "ui/common/resource_ids.h"
#include "ui/common/resources.h"
#include "ui/manage/shortcut_list.h"

namespace doraviz::ui {
namespace {

// The texts of the three edits never reach this; the edits refuse more all the same.
constexpr int kTextLimit = 50;

QLineEdit* ReadOnlyEdit(int id, QWidget* parent) {
  auto* edit = Named(new QLineEdit(parent), id);
  edit->setReadOnly(true);
  edit->setMaxLength(kTextLimit);
  return edit;
}

// A progress bar holds int: a capacity or count beyond it stands at the end of the bar.
int ClampToInt(uint32_t value) {
  // The minimum is taken while the value is still unsigned, because the cast cannot represent more
  // than 2147483647: 3000000000 becomes 2147483647, and 500 stays 500.
  return static_cast<int>(std::min<uint32_t>(value, std::numeric_limits<int>::max()));
}

}  // namespace

// With CustomizeWindowHint the title bar gets just the parts named here: title, system menu and
// close box.
Manage::Manage(Environment& env, WindowServices services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      env_(env),
      services_(services) {
  setObjectName(QString::number(res::kManageDialog));
  setWindowTitle(QStringLiteral("Manage Board"));
  // Must come before createControls, which takes its DialogUnits from font(): a font set later
  // would leave the controls placed and sized for the earlier one.
  setFont(DialogFont(QStringLiteral("Microsoft Sans Serif"), 8));
  setModal(true);
  createControls();
}

Manage::~Manage() = default;

// Creates the controls as children of the dialog, which thereby owns them, then links the tab
// order and connects the buttons. Positions are in dialog units, so they scale with the font.
void Manage::createControls() {
  const DialogUnits du(font());
  setFixedSize(du.size(307, 331));

  // In layout order, which is also the tab order.
  m_list = MakeShortcutList(res::kShortcutList, this);
  m_list->setGeometry(du.rect(7, 201, 203, 123));
  m_unreadLinesNote = new QLabel(QString::fromUtf8(kShortcutLinesNotReadText), this);
  m_unreadLinesNote->setObjectName(QStringLiteral("unreadLinesNote"));
  m_unreadLinesNote->setWordWrap(true);
  // Covers the lowest 20 units of the list when shown: the list runs from 201 to 324, the note
  // from 304 to 324. It is created after the list so that it stacks above it.
  m_unreadLinesNote->setGeometry(du.rect(7, 304, 203, 20));
  m_unreadLinesNote->hide();

  auto* loadButton = Button(QStringLiteral("Load Shortcuts..."), res::kLoadShortcutsButton, this);
  loadButton->setGeometry(du.rect(211, 201, 77, 14));
  m_downloadButton = Button(QStringLiteral("Download to board..."), res::kDownloadButton, this);
  m_downloadButton->setGeometry(du.rect(211, 233, 77, 14));
  m_editorButton = Button(QStringLiteral("Editor..."), res::kEditorButton, this);
  m_editorButton->setGeometry(du.rect(211, 217, 77, 14));

  auto* group = new QGroupBox(QStringLiteral("Species Shortcuts"), this);
  group->setObjectName(QStringLiteral("speciesShortcutsGroup"));
  group->setGeometry(du.rect(7, 188, 293, 136));
  group->lower();  // a frame behind the list and the buttons it surrounds

  auto* typeEdit = ReadOnlyEdit(res::kTypeText, this);
  typeEdit->setGeometry(du.rect(7, 7, 90, 14));
  // These edits are kept in no member; the tab order below and DoDataExchange look them up by
  // number.
  ReadOnlyEdit(res::kFirmwareText, this)->setGeometry(du.rect(7, 22, 90, 14));
  ReadOnlyEdit(res::kRecordsText, this)->setGeometry(du.rect(7, 38, 90, 14));

  m_progress = Named(new QProgressBar(this), res::kFillBar);
  m_progress->setTextVisible(false);
  SetProgressRange(*m_progress, 0, 0);
  m_progress->setGeometry(du.rect(7, 65, 293, 14));

  auto* firmwareButton =
      Button(QStringLiteral("Update Firmware..."), res::kUpdateFirmwareButton, this);
  firmwareButton->setGeometry(du.rect(214, 7, 86, 13));
  m_firmwareButton = firmwareButton;
  m_checkAfterUpdate =
      Named(new QCheckBox(QStringLiteral("Check version after"), this), res::kCheckAfterUpdate);
  m_checkAfterUpdate->setChecked(true);
  m_checkAfterUpdate->setToolTip(
      QStringLiteral("After the burn, wait for the board to restart and read its firmware version "
                     "back. A new version shows the board took the new firmware; it does not show "
                     "which image it burned. Clear it for a board that needs a power cycle."));
  m_checkAfterUpdate->setGeometry(du.rect(214, 22, 86, 10));
  m_checkText = Named(new QLabel(this), res::kFirmwareCheckText);
  m_checkText->setWordWrap(true);
  m_checkText->setGeometry(du.rect(104, 35, 196, 28));

  m_log = Named(new QPlainTextEdit(this), res::kLinkLog);
  m_log->setReadOnly(true);
  m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_log->setGeometry(du.rect(7, 86, 293, 97));

  // Tab order follows the layout; the group box takes no focus.
  const QList<QWidget*> tabOrder = {m_list,
                                    loadButton,
                                    m_downloadButton,
                                    m_editorButton,
                                    typeEdit,
                                    FindControl<QLineEdit>(*this, res::kFirmwareText),
                                    FindControl<QLineEdit>(*this, res::kRecordsText),
                                    firmwareButton,
                                    m_checkAfterUpdate,
                                    m_log};
  // Each call links one neighbouring pair, so the loop starts at 1 and the ten controls take nine
  // calls.
  for (qsizetype i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

  connect(loadButton, &QPushButton::clicked, this, &Manage::OnLoadShortcuts);
  connect(m_editorButton, &QPushButton::clicked, this, &Manage::OnEditor);
  connect(m_downloadButton, &QPushButton::clicked, this, &Manage::OnDownloadToBoard);
  connect(firmwareButton, &QPushButton::clicked, this, &Manage::OnUpdateFirmware);
}

void Manage::showEvent(QShowEvent* event) {
  // Showing a hidden dialog again must not parse and fill it anew. The flag is set before the
  // call, so a show event arriving during the set-up does not start it twice.
  if (!m_initialised) {
    m_initialised = true;
    OnInitDialog();
  }
  QDialog::showEvent(event);
}

bool Manage::OnInitDialog() {
  // The columns are measured from "Position" in the font a window has before it is given one.
  SetShortcutColumns(*m_list);

  m_editorButton->setEnabled(false);
  m_downloadButton->setEnabled(false);

  ParseStatusLine();  // a line that does not parse still shows the numbers that converted
  m_firmwareText = FormatFirmwareText(m_firmwareMajor, m_firmwareMinor);
  m_recordsText = FormatRecordsText(m_recordCount, m_recordCapacity);

  // The whole capacity is the bar's range, also beyond 65535 records.
  SetProgressRange(*m_progress, 0, ClampToInt(m_recordCapacity));
  // Count and capacity are clamped alike, so the bar keeps their proportion while both fit an int:
  // 250 records of 1000 stand at a quarter.
  SetProgressPosition(*m_progress, ClampToInt(m_recordCount));

  // Only now do the edits get their texts: the member strings had to be formatted from the parsed
  // numbers first.
  DoDataExchange(false);
  m_list->setFocus();
  m_positionLabels = kPositionLabels;
  return true;
}

int Manage::ParseStatusLine() {
  // Seeded with the present members in the order of the struct's fields, so a number the parser
  // leaves untouched goes back unchanged when the fields are copied out below.
  StatusLineFields fields{"", m_firmwareMajor, m_firmwareMinor, m_recordCount, m_recordCapacity};
  // The namespace is spelled out because the plain name would find this method, not the core's
  // function.
  const int result = doraviz::ParseStatusLine(m_statusText, fields);
  m_firmwareMajor = fields.firmwareMajor;
  m_firmwareMinor = fields.firmwareMinor;
  m_recordCount = fields.recordCount;
  m_recordCapacity = fields.recordCapacity;
  // The numbers are taken over whatever the result, the type name only on 1; otherwise m_typeText
  // keeps what it held.
  if (result == 1) m_typeText = FormatTypeText(fields.typeName);
  return result;
}

// Copies the three texts between members and edits: true reads the edits into the members, false
// writes the members into the edits. createControls must have run, since the lookup relies on each
// edit's object name being its number.
void Manage::DoDataExchange(bool saveAndValidate) {
  const std::pair<int, std::string*> texts[] = {{res::kTypeText, &m_typeText},
                                                {res::kFirmwareText, &m_firmwareText},
                                                {res::kRecordsText, &m_recordsText}};
  for (const auto& [id, text] : texts) {
    auto* edit = findChild<QLineEdit*>(QString::number(id));
    if (saveAndValidate)
      *text = edit->text().toStdString();
    else
      edit->setText(QString::fromStdString(*text));
  }
}

// A key that TakeEnterKey reports as taken stops here; passed on, Enter would also reach QDialog,
// which clicks a default button by itself.
void Manage::keyPressEvent(QKeyEvent* event) {
  // Enter, the keypad's too, clicks the button that has the focus and otherwise closes the dialog
  // as OK would; Esc closes it as Cancel.
  if (TakeEnterKey(*this, *event, [this] {
        // The members are brought up to date before accept ends the dialog, so whoever reads them
        // afterwards finds what the edits showed.
        DoDataExchange(true);
        accept();
      }))
    return;
  QDialog::keyPressEvent(event);
}

}  // namespace doraviz::ui
