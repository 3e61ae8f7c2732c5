#include "app/charts/panel_copy.h"

#include <QBitmap>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

#include "app/charts/kit/chart_painter.h"
#include "app/charts/panel_interaction.h"

namespace ks::charts {
void PaintPanelCopy(const GraficosPanel& panel, const PanelCopyLayout& layout, QPainter& painter) {
  painter.fillRect(0, 0, layout.width, layout.height, Qt::white);
  for (const auto& p : layout.charts) {
    const TChart* chart = panel.charts[p.index];
    if (!chart) continue;
    painter.save();
    painter.translate(p.left, p.y);
    painter.setClipRect(0, 0, p.width, p.height);
    PaintChart(*chart, painter);
    painter.restore();
  }
}

namespace {

bool Drawable(const PanelCopyLayout& layout) { return !layout.charts.empty() && layout.width > 0 && layout.height > 0; }

}  // namespace

QImage RenderPanelCopy(const GraficosPanel& panel) {
  const PanelCopyLayout layout = LayoutPanelCopy(panel);
  if (!Drawable(layout)) return {};
  QImage image(layout.width, layout.height, QImage::Format_RGB32);
  QPainter painter(&image);
  PaintPanelCopy(panel, layout, painter);
  painter.end();
  return image;
}

QByteArray RenderPanelCopySvg(const GraficosPanel& panel) {
  const PanelCopyLayout layout = LayoutPanelCopy(panel);
  if (!Drawable(layout)) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(layout.width, layout.height));
  svg.setViewBox(QRect(0, 0, layout.width, layout.height));
  svg.setResolution(96);  // texts at the sizes the screen shows
  QPainter painter(&svg);
  PaintPanelCopy(panel, layout, painter);
  painter.end();
  return bytes;
}

bool CopyPanelToClipboard(const GraficosPanel& panel) {
  const QImage image = RenderPanelCopy(panel);
  if (image.isNull()) return false;
  auto* data = new QMimeData();
  data->setImageData(image);
  data->setData(QStringLiteral("image/svg+xml"), RenderPanelCopySvg(panel));
  QGuiApplication::clipboard()->setMimeData(data);
  return true;
}

QCursor MagnifierCursor() {
  const QBitmap bits = QBitmap::fromImage(QImage(QStringLiteral(":/charts/magnifier.xbm")));
  const QBitmap mask = QBitmap::fromImage(QImage(QStringLiteral(":/charts/magnifier_mask.xbm")));
  if (bits.isNull() || mask.isNull()) return QCursor(Qt::CrossCursor);
  return QCursor(bits, mask, 12, 12);
}

}  // namespace ks::charts
