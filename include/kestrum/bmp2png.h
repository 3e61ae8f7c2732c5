// libbmp2png.so: turns a BMP file into a PNG file. Loaded by the program at
// run time from libs/ beside it.
#pragma once

#include <cstdint>

namespace ks::bmp2png {
inline constexpr const char* kLibraryFileName = "libbmp2png.so";
}  // namespace ks::bmp2png

extern "C" {
// Reads the BMP at bmpPath and writes it as a PNG to pngPath (both UTF-8).
// 1 when the PNG was written, 0 otherwise.
typedef int32_t (*ConvertToPngFn)(const char* bmpPath, const char* pngPath);
}
