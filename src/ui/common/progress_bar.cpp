/*
 * Sets a bar's range and position, remembering on the bar itself when the range is empty so that
 * later positions leave it undrawn.
 */
#include "ui/common/progress_bar.h"

#include <algorithm>

namespace doraviz::ui {
namespace {
constexpr const char* kEmptyRange = "doravizEmptyRange";
}

void SetProgressRange(QProgressBar& bar, int low, int high) {
  const bool empty = high <= low;
  bar.setProperty(kEmptyRange, empty);
  bar.setRange(low, empty ? low + 1 : high);  // low..low+1 at low draws nothing
  bar.setValue(low);
}

void SetProgressPosition(QProgressBar& bar, int position) {
  if (bar.property(kEmptyRange).toBool()) {
    bar.setValue(bar.minimum());
    return;
  }
  // QProgressBar ignores a value outside its range, so an overshoot is clamped to the end.
  bar.setValue(std::clamp(position, bar.minimum(), bar.maximum()));
}

}  // namespace doraviz::ui
