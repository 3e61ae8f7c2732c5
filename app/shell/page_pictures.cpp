#include "app/shell/page_pictures.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>
#include <vector>

#include "app/charts/kit/chart_painter.h"

namespace ks::shell {

QByteArray PictureSvg(const Picture& picture) {
  QByteArray bytes;
  if (picture.empty()) return bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(picture.size);
  svg.setViewBox(QRect(QPoint(0, 0), picture.size));
  svg.setResolution(96);  // texts at the sizes the screen shows
  QPainter painter(&svg);
  picture.draw(painter);
  painter.end();
  return bytes;
}

QImage PictureImage(const Picture& picture) {
  if (picture.empty()) return QImage();
  QImage image(picture.size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  picture.draw(painter);
  return image;
}

void PutPictureOnClipboard(const Picture& picture) {
  if (picture.empty()) return;
  auto* data = new QMimeData;
  data->setData(QStringLiteral("image/svg+xml"), PictureSvg(picture));
  const QImage image = PictureImage(picture);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  data->setData(QStringLiteral("image/png"), png);
  data->setImageData(image);
  QGuiApplication::clipboard()->setMimeData(data);
}

void StandInPanelCopy::CopyPanelToClipboard(charts::GraficosPanel& panel) {
  PutPictureOnClipboard(PanelPicture(panel));
}

Picture StandInPanelCopy::PanelPicture(charts::GraficosPanel& panel) {
  std::vector<const charts::TChart*> shown;
  QRect bounds;
  for (int i = 0; i < charts::kPanelCharts; ++i) {
    const charts::TChart* c = panel.charts[i];
    if (!panel.shown[i] || !c || !c->Visible()) continue;
    shown.push_back(c);
    bounds |= QRect(c->Left(), c->Top(), c->Width(), c->Height());
  }
  if (shown.empty()) return {};
  return {bounds.size(), [shown, origin = bounds.topLeft()](QPainter& p) {
            for (const charts::TChart* c : shown) {
              p.save();
              p.translate(c->Left() - origin.x(), c->Top() - origin.y());
              charts::PaintChart(*c, p);
              p.restore();
            }
          }};
}

}  // namespace ks::shell
