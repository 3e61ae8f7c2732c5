// Colours of the chart kit: TColor values as the suite stores them,
// 0x00BBGGRR (0x0000FF is red, 0xFF0000 blue). Values with the top byte set
// are markers, never real colours.
#pragma once

#include <cstdint>

namespace ks::charts {

using TColor = int32_t;

constexpr TColor RGBColor(int r, int g, int b) {
  return static_cast<TColor>((static_cast<uint32_t>(b & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
                             static_cast<uint32_t>(r & 0xFF));
}
constexpr int RedOf(TColor c) { return static_cast<int>(static_cast<uint32_t>(c) & 0xFF); }
constexpr int GreenOf(TColor c) { return static_cast<int>((static_cast<uint32_t>(c) >> 8) & 0xFF); }
constexpr int BlueOf(TColor c) { return static_cast<int>((static_cast<uint32_t>(c) >> 16) & 0xFF); }

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clNavy = 0x800000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLime = 0x00FF00;

// "No colour": the marker that the colour dialogs leave in a trace colour
// entry of a quantity the view did not have. Stored and read back unchanged;
// the renderer never draws it.
constexpr TColor clInactiveBorder = static_cast<TColor>(0xFF00000Bu);
// "Use the series' colour" for a point's own colour.
constexpr TColor clTeeColor = 0x20000000;
// "Nothing" (a transparent brush or background).
constexpr TColor clNone = 0x1FFFFFFF;

// True for an ordinary 0x00BBGGRR colour that can be drawn.
constexpr bool IsDrawableColor(TColor c) { return (static_cast<uint32_t>(c) & 0xFF000000u) == 0; }

}  // namespace ks::charts
