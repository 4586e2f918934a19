#pragma once

#include <QComboBox>

namespace doraviz::ui {

// The port list: a combo box with an edit field whose text is never taken for a port. Only a
// choice of entry (the dropped list, the arrow keys, the wheel) moves the selection and reports
// `activated`; typed text neither completes to an entry nor selects one when the field loses the
// focus or takes Enter. Its dropped list is wide enough for its longest entry: port paths away
// from Windows ("/dev/serial/by-id/...") are far longer than the box.
class PortComboBox final : public QComboBox {
  Q_OBJECT

 public:
  explicit PortComboBox(QWidget* parent = nullptr);
  void showPopup() override;
};

}  // namespace doraviz::ui
