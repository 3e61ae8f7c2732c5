// The pictures the main window's Copy, "Save chart as SVG" and print current
// page take of the page in front: a size and a drawing, turned into an SVG
// document, an image, or drawn onto a printer.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>

#include "app/charts/graficos_panel.h"

class QPainter;

namespace ks::shell {

struct Picture {
  QSize size;
  std::function<void(QPainter&)> draw;
  bool empty() const { return !draw || size.isEmpty(); }
};

// The picture as an SVG document / as an image (white background).
QByteArray PictureSvg(const Picture& picture);
QImage PictureImage(const Picture& picture);
// Puts the picture on the clipboard as "image/svg+xml" and as an image.
void PutPictureOnClipboard(const Picture& picture);

// The chart panel's copy: `CopyPanelToClipboard` and the same drawing
// without the clipboard.
class PanelCopy {
 public:
  virtual ~PanelCopy() = default;
  virtual void CopyPanelToClipboard(charts::GraficosPanel& panel) = 0;
  virtual Picture PanelPicture(charts::GraficosPanel& panel) = 0;
};

// The chart panel's own copy (app/charts/panel_copy.h): the shown charts
// stacked as LayoutPanelCopy places them, drawn by the kit's painter.
class ChartPanelCopy : public PanelCopy {
 public:
  void CopyPanelToClipboard(charts::GraficosPanel& panel) override;
  Picture PanelPicture(charts::GraficosPanel& panel) override;
};

}  // namespace ks::shell
