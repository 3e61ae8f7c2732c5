#include "app/shell/page_pictures.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

#include "app/charts/panel_copy.h"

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

void ChartPanelCopy::CopyPanelToClipboard(charts::GraficosPanel& panel) { charts::CopyPanelToClipboard(panel); }

Picture ChartPanelCopy::PanelPicture(charts::GraficosPanel& panel) {
  const charts::PanelCopyLayout layout = charts::LayoutPanelCopy(panel);
  if (layout.charts.empty() || layout.width <= 0 || layout.height <= 0) return {};
  return {QSize(layout.width, layout.height),
          [&panel, layout](QPainter& p) { charts::PaintPanelCopy(panel, layout, p); }};
}

}  // namespace ks::shell
