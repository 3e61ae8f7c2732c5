// The Qt side of a chart panel: the copy of its shown charts to the
// clipboard (a picture drawn by the kit's painter, as an image and as SVG)
// and the magnifier cursor of the zoom drag.
#pragma once

#include <QByteArray>
#include <QCursor>
#include <QImage>

#include "app/charts/graficos_panel.h"
#include "app/charts/panel_interaction.h"

class QPainter;

namespace ks::charts {

// The shown charts stacked as LayoutPanelCopy places them, on white; a null
// image when no chart is shown.
QImage RenderPanelCopy(const GraficosPanel& panel);
// The same picture as an SVG document; empty when no chart is shown.
QByteArray RenderPanelCopySvg(const GraficosPanel& panel);

// Draws that picture (white first) at the painter's origin, the charts
// placed as layout has them.
void PaintPanelCopy(const GraficosPanel& panel, const PanelCopyLayout& layout, QPainter& painter);

// Puts the picture on the clipboard as an image and as "image/svg+xml".
// With no shown chart the clipboard is left alone and false comes back.
bool CopyPanelToClipboard(const GraficosPanel& panel);

// The magnifying glass shown while a zoom rectangle is dragged (the
// resource "CURSORMAGGLASS": :/charts/magnifier.xbm with its mask).
QCursor MagnifierCursor();

}  // namespace ks::charts
