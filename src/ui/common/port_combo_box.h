#pragma once

#include <QComboBox>

namespace doraviz::ui {

// A combo box whose dropped list is wide enough for its longest entry: port paths away from
// Windows ("/dev/serial/by-id/...") are far longer than the box.
class PortComboBox final : public QComboBox {
  Q_OBJECT

 public:
  explicit PortComboBox(QWidget* parent = nullptr);
  void showPopup() override;
};

}  // namespace doraviz::ui
