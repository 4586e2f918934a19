#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace doraviz::ui {

// The font the program's dialog layouts are drawn for.
inline constexpr const char* kShellDialogFont = "MS Shell Dlg";

// The font a dialog layout names, at its size in points. Where that family is not installed (the
// usual case away from Windows), the platform's own user-interface font at the same size stands in.
QFont DialogFont(const QString& family, int pointSize);

// Dialog units: the font-relative measure the layouts are given in. One horizontal unit is a
// quarter of the font's average character width, one vertical unit an eighth of its height, so a
// layout keeps its proportions with any font.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  // Average width of "A".."Z" and "a".."z", rounded, and the font's height, in pixels.
  int baseWidth() const { return baseWidth_; }
  int baseHeight() const { return baseHeight_; }

  int x(int units) const;
  int y(int units) const;
  QPoint point(int x, int y) const { return {this->x(x), this->y(y)}; }
  QSize size(int width, int height) const { return {x(width), y(height)}; }
  QRect rect(int x, int y, int width, int height) const {
    return {point(x, y), size(width, height)};
  }

 private:
  int baseWidth_;
  int baseHeight_;
};

}  // namespace doraviz::ui
