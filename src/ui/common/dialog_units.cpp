/*
 * Turns layout units into pixels: the constructor measures a font once, and x() and y() scale by
 * those two base sizes with rounding.
 */
#include "ui/common/dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <cstdint>

namespace doraviz::ui {
namespace {

// value * numerator / denominator, rounded half away from zero.
int MulDivRounded(int value, int numerator, int denominator) {
  // 64 bits keep the product of two ints from overflowing before the division.
  const int64_t product = static_cast<int64_t>(value) * numerator;
  const int64_t half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

}  // namespace

QFont DialogFont(const QString& family, int pointSize) {
  if (QFontDatabase::hasFamily(family)) return QFont(family, pointSize);
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSize(pointSize);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int alphabetWidth = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Halving with one added rounds up: a width of 338 gives 13, then 14 / 2 = 7 for the true 6.5.
  baseWidth_ = (alphabetWidth / 26 + 1) / 2;  // the width over 52, rounded
  baseHeight_ = metrics.height();
}

int DialogUnits::x(int units) const {
  // With a base width of 7, 50 units give (350 + 2) / 4 = 88 pixels.
  return MulDivRounded(units, baseWidth_, 4);
}
int DialogUnits::y(int units) const {
  return MulDivRounded(units, baseHeight_, 8);
}

}  // namespace doraviz::ui
