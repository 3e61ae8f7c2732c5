// Draws the project's default report logo, an 800 x 235 JPEG: make_logo <output.jpg>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_logo <output.jpg>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QImage image(800, 235, QImage::Format_RGB32);
  // JPEG keeps no transparency, so the ground is painted white.
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A wave in a rounded square on the left.
  QLinearGradient fill(20, 20, 215, 215);
  fill.setColorAt(0, QColor(0, 92, 160));
  fill.setColorAt(1, QColor(0, 150, 200));
  p.setBrush(fill);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(20, 20, 195, 195), 28, 28);
  QPainterPath wave;
  wave.moveTo(40, 118);
  // One full sine period over 155 pixels. As y grows downwards, it starts at 118, rises to about
  // 66 near x = 79, falls to about 170 near x = 156 and ends at 118, inside the square that spans
  // 20 to 215.
  for (int x = 40; x <= 195; ++x) wave.lineTo(x, 118 - 52 * std::sin((x - 40) / 155.0 * 2 * 3.14159265));
  p.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap));
  // With the gradient brush still set, drawPath would also fill the areas between the curve and
  // its closing line.
  p.setBrush(Qt::NoBrush);
  p.drawPath(wave);
  // The name and a line under it.
  QFont name(QStringLiteral("DejaVu Sans"));
  // Pixel sizes keep the lettering in proportion to the fixed image whatever the screen's
  // resolution.
  name.setPixelSize(104);
  name.setBold(true);
  p.setFont(name);
  p.setPen(QColor(0, 72, 128));
  p.drawText(QRectF(250, 20, 540, 140), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Zelvo"));
  QFont tag(QStringLiteral("DejaVu Sans"));
  tag.setPixelSize(30);
  p.setFont(tag);
  p.setPen(QColor(80, 80, 80));
  p.drawText(QRectF(254, 150, 540, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Power quality reports"));
  p.setPen(QPen(QColor(0, 150, 200), 4));
  p.drawLine(254, 205, 780, 205);
  // Painting has to end before the image is saved.
  p.end();
  if (!image.save(QString::fromLocal8Bit(argv[1]), "JPEG", 90)) {
    std::fprintf(stderr, "make_logo: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
