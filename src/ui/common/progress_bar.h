#pragma once

#include <QProgressBar>

namespace doraviz::ui {

// A progress bar driven the way the windows drive theirs: a position outside the range stands at
// the nearer end (a plain QProgressBar would ignore it), and an empty range (high <= low) shows an
// empty bar rather than Qt's busy animation.
void SetProgressRange(QProgressBar& bar, int low, int high);
void SetProgressPosition(QProgressBar& bar, int position);

}  // namespace doraviz::ui
