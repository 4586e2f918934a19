#pragma once

#include <QDialog>

namespace doraviz::ui {

// The About box: the program's icon, name and version, and OK.
class CAboutDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace doraviz::ui
