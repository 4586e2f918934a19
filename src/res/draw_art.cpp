// Draws the program's pictures: the 500 x 500 logo of the main window and the application icon at
// the sizes the platforms ask for. Run once by hand; the PNG files it writes are kept in src/res.
//
// The emblem: a leaf on a dark teal disc, crossed by a pulse trace that ends in a row of dots, the
// records a board gathers in the field.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <cstdio>

namespace {

const QColor kLightGrey(0xD3, 0xD3, 0xD3);  // the main window's background
const QColor kDiscDark(0x0E, 0x4D, 0x4F);
const QColor kDiscLight(0x1F, 0x7A, 0x6E);
const QColor kRing(0xF2, 0xF2, 0xEE);
const QColor kLeafDark(0x7C, 0xC2, 0x5B);
const QColor kLeafLight(0xC8, 0xE8, 0x8A);
const QColor kTrace(0xF5, 0xB9, 0x42);

// Everything is drawn on a 100 x 100 canvas with the disc's centre at 50,50 and radius 40; the
// painter's transform scales it to the picture.
void DrawEmblem(QPainter& painter, bool detailed) {
  painter.setRenderHint(QPainter::Antialiasing);

  QRadialGradient disc(QPointF(42, 38), 48);
  disc.setColorAt(0, kDiscLight);
  disc.setColorAt(1, kDiscDark);
  painter.setPen(QPen(kRing, detailed ? 1.6 : 3.0));
  painter.setBrush(disc);
  painter.drawEllipse(QPointF(50, 50), 40, 40);

  // The leaf: two arcs from its stem end to its tip, leaning to the upper right.
  QPainterPath leaf;
  leaf.moveTo(30, 70);
  leaf.cubicTo(26, 44, 44, 24, 72, 24);
  leaf.cubicTo(74, 50, 58, 70, 30, 70);
  QLinearGradient leafFill(QPointF(30, 70), QPointF(72, 24));
  leafFill.setColorAt(0, kLeafDark);
  leafFill.setColorAt(1, kLeafLight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(leafFill);
  painter.drawPath(leaf);

  if (detailed) {
    // Midrib and a few veins.
    painter.setPen(QPen(kDiscDark, 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    QPainterPath rib;
    rib.moveTo(30, 70);
    rib.quadTo(48, 50, 70, 26);
    painter.drawPath(rib);
    painter.setPen(QPen(kDiscDark, 0.7, Qt::SolidLine, Qt::RoundCap));
    const QPointF veins[][2] = {{{41, 58}, {40, 46}}, {{41, 58}, {53, 60}}, {{50, 48}, {50, 36}},
                                {{50, 48}, {62, 49}}, {{59, 38}, {60, 30}}, {{59, 38}, {67, 38}}};
    for (const auto& vein : veins) painter.drawLine(vein[0], vein[1]);
  }

  // The pulse trace across the disc, and the records it leaves behind.
  QPainterPath trace;
  trace.moveTo(14, 62);
  trace.lineTo(34, 62);
  trace.lineTo(39, 50);
  trace.lineTo(45, 76);
  trace.lineTo(51, 56);
  trace.lineTo(55, 62);
  trace.lineTo(66, 62);
  painter.setPen(QPen(kTrace, detailed ? 2.4 : 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(trace);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kTrace);
  const int dots = detailed ? 3 : 2;
  for (int i = 0; i < dots; ++i) painter.drawEllipse(QPointF(71 + i * 6.5, 62), 2.2, 2.2);
}

bool Save(const QImage& image, const QString& path) {
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

// 24-bit colour, no alpha: the main window's light grey shows around the disc. The control that
// shows it is wider than high, so the emblem keeps clear of the top and bottom edges.
bool DrawLogo(const QString& dir) {
  QImage logo(500, 500, QImage::Format_RGB888);
  logo.fill(kLightGrey);
  QPainter painter(&logo);
  painter.translate(250, 250);
  painter.scale(4.0, 4.0);
  painter.translate(-50, -50);
  DrawEmblem(painter, true);
  painter.end();
  return Save(logo, dir + "/logo.png");
}

bool DrawIcon(const QString& dir, int size) {
  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  // The disc fills the icon but for a one-pixel margin.
  const double scale = (size - 2.0) / 80.0;
  painter.translate(size / 2.0, size / 2.0);
  painter.scale(scale, scale);
  painter.translate(-50, -50);
  DrawEmblem(painter, size >= 48);
  painter.end();
  return Save(icon, QString("%1/app_icon_%2.png").arg(dir).arg(size));
}

}  // namespace

int main(int argc, char** argv) {
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(".");
  bool ok = DrawLogo(dir);
  for (int size : {16, 32, 48, 256}) ok = DrawIcon(dir, size) && ok;
  return ok ? 0 : 1;
}
