/*
 * Resamples an RGBA picture to a square and turns the result into a Win32 icon. make_icon rejects
 * unusable input, has scaled_rgba produce exactly size * size * 4 bytes, reorders them into a
 * bitmap section and passes that with a mask to CreateIconIndirect. The two size functions only
 * convert a DPI to pixels, and nothing is kept between calls.
 */
#include "shell/win/icon_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quillora::shell::win {
namespace {

// The picture at `size` by `size`: each pixel the average of the source area it covers,
// weighted by alpha so that transparent pixels lend no colour. The same size is a copy.
std::vector<std::uint8_t> scaled_rgba(const settings::IconImage& image, int size) {
  const std::size_t w = image.width, h = image.height;
  if (w == static_cast<std::size_t>(size) && h == static_cast<std::size_t>(size)) {
    return {image.rgba.begin(), image.rgba.begin() + static_cast<std::ptrdiff_t>(w * h * 4)};
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4);
  // Source pixels per output pixel on each axis: 48 down to 16 gives 3, so output column 1 covers
  // source columns 3 to 6. Enlarging gives less than 1, and neighbouring outputs then read the
  // same source pixel.
  const double sx = static_cast<double>(w) / size, sy = static_cast<double>(h) / size;
  for (int y = 0; y < size; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (int x = 0; x < size; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      double colour[3] = {0, 0, 0}, alpha = 0, area = 0;
      for (auto j = static_cast<std::size_t>(y0); j < h && j < y1; ++j) {
        // The part of row j inside the covered span. Going from 5 to 2, output 0 spans 0 to 2.5:
        // rows 0 and 1 weigh 1, row 2 weighs 0.5.
        const double wy = std::min(y1, j + 1.0) - std::max(y0, static_cast<double>(j));
        for (auto i = static_cast<std::size_t>(x0); i < w && i < x1; ++i) {
          const double weight = wy * (std::min(x1, i + 1.0) - std::max(x0, static_cast<double>(i)));
          const std::uint8_t* p = &image.rgba[(j * w + i) * 4];
          for (int c = 0; c < 3; ++c) colour[c] += p[c] * p[3] * weight;
          alpha += p[3] * weight;
          area += weight;
        }
      }
      std::uint8_t* q = &out[(static_cast<std::size_t>(y) * size + x) * 4];
      for (int c = 0; c < 3; ++c) {
        // Dividing by the summed alpha undoes the weighting: one opaque red and one clear pixel
        // give red 255 with alpha 128. A wholly transparent area has a zero sum and becomes black.
        q[c] = alpha > 0 ? static_cast<std::uint8_t>(std::lround(colour[c] / alpha)) : 0;
      }
      q[3] = area > 0 ? static_cast<std::uint8_t>(std::lround(alpha / area)) : 0;
    }
  }
  return out;
}

}  // namespace

// MulDiv rounds to the nearest integer; 144 DPI gives 16 * 144 / 96 = 24.
int small_icon_size(UINT dpi) { return MulDiv(16, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }
int big_icon_size(UINT dpi) { return MulDiv(32, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

HICON make_icon(const settings::IconImage& image, int size) {
  // scaled_rgba divides by size and indexes the pixels unchecked, so it relies on these tests.
  // Surplus bytes are accepted and ignored.
  if (image.width == 0 || image.height == 0 || size <= 0 ||
      image.rgba.size() < image.width * image.height * 4u) {
    return nullptr;
  }
  const std::vector<std::uint8_t> rgba = scaled_rgba(image, size);
  const LONG width = size, height = size;
  // A top-down 32-bit section with an alpha channel; the system blends with it.
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = width;
  header.bV5Height = -height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (colour == nullptr) return nullptr;
  // RGBA to the section's BGRA.
  auto* out = static_cast<std::uint8_t*>(bits);
  // Rows of 32-bit pixels need no padding, so one running index fits both buffers.
  for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
    out[i * 4 + 0] = rgba[i * 4 + 2];
    out[i * 4 + 1] = rgba[i * 4 + 1];
    out[i * 4 + 2] = rgba[i * 4 + 0];
    out[i * 4 + 3] = rgba[i * 4 + 3];
  }
  // The mask is required but unused: the colour bitmap's alpha decides transparency.
  HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = colour;
  HICON icon = mask != nullptr ? CreateIconIndirect(&info) : nullptr;
  // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it succeeded.
  if (mask != nullptr) DeleteObject(mask);
  DeleteObject(colour);
  return icon;
}

}  // namespace quillora::shell::win
