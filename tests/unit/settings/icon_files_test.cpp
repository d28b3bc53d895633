// The icon set as the build and the installers take it: the ICO's pictures in their fixed
// order, the ICNS entries, and every PNG in the one plain form (8-bit RGBA, no interlacing,
// only IHDR, IDAT and IEND). The window icon's compiled-in pixels are checked against the
// ICO's first picture, decoded here independently of the build's decoder.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "settings/window_icon_pixels.h"

namespace quillora::settings {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a whole file, named relative to the source directory. Binary mode keeps the bytes
// unchanged, and a file that cannot be opened throws, so it is never mistaken for an empty one.
Bytes read_file(const std::string& relative) {
  std::ifstream in(std::string(QUILLORA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + relative);
  // The empty braces make a default iterator, which stands for the end of the stream.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// PNG and ICNS store numbers with the high byte first. at() throws past the end, so a number cut
// short fails the test, and each byte is widened before its shift so that the top one cannot reach
// a sign bit.
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b.at(at)} << 24 | std::uint32_t{b.at(at + 1)} << 16 |
         std::uint32_t{b.at(at + 2)} << 8 | b.at(at + 3);
}
// ICO stores numbers with the low byte first: the bytes 0x20 0x00 give 32.
std::uint32_t le16(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
std::uint32_t le32(const Bytes& b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// What the checks need from one PNG: its chunk names in file order, the header fields, and the
// still compressed image data.
struct Png {
  std::vector<std::string> chunks;
  std::uint32_t width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  Bytes idat;
};

// Walks the chunks after the 8-byte signature. Each has a 4-byte length, a 4-byte kind, the data
// and a 4-byte CRC.
Png read_png(const Bytes& b) {
  static const Bytes kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), b.begin())) {
    throw std::runtime_error("not a PNG");
  }
  Png png;
  std::size_t at = 8;
  while (at < b.size()) {
    const std::uint32_t length = be32(b, at);
    const std::string kind(b.begin() + at + 4, b.begin() + at + 8);
    const auto data = b.begin() + at + 8;
    // 12 counts the length, kind and CRC fields, which the stored length leaves out.
    if (at + 12 + length > b.size()) throw std::runtime_error("truncated chunk " + kind);
    // The CRC covers the kind and the data but not the length field, hence the start at + 4 and
    // the size 4 + length.
    const std::uint32_t crc = crc32(crc32(0, nullptr, 0), &b[at + 4], 4 + length);
    if (crc != be32(b, at + 8 + length)) throw std::runtime_error("bad CRC in " + kind);
    png.chunks.push_back(kind);
    if (kind == "IHDR") {
      png.width = be32(b, at + 8);
      png.height = be32(b, at + 12);
      png.depth = data[8], png.colour = data[9], png.interlace = data[12];
    } else if (kind == "IDAT") {
      // Several IDAT chunks would form one compressed stream, so their data is joined in file
      // order.
      png.idat.insert(png.idat.end(), data, data + length);
    }
    // For example, a header chunk at 8 with 13 data bytes puts the next chunk at 33.
    at += 12 + length;
  }
  return png;
}

// Comparing the whole chunk list also rejects extra metadata chunks and image data split over
// several IDATs. Colour type 6 is RGB with alpha, and size is both width and height.
void expect_plain_rgba_png(const Bytes& bytes, std::uint32_t size, const std::string& what) {
  const Png png = read_png(bytes);
  EXPECT_EQ(png.chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"})) << what;
  EXPECT_EQ(png.width, size) << what;
  EXPECT_EQ(png.height, size) << what;
  EXPECT_EQ(png.depth, 8) << what;
  EXPECT_EQ(png.colour, 6) << what;
  EXPECT_EQ(png.interlace, 0) << what;
}

// Straight RGBA from an 8-bit RGBA, non-interlaced PNG (all five row filters).
Bytes decode_rgba(const Png& png) {
  // Each row is stored with one filter byte in front. A 32 by 32 picture has a stride of 128, so
  // raw holds 129 * 32 = 4128 bytes and out 4096.
  const std::size_t stride = png.width * 4;
  Bytes raw((stride + 1) * png.height);
  uLongf raw_size = raw.size();
  // uncompress writes the real size back into raw_size. Data that is too long makes it fail; data
  // that is too short is caught by the size comparison.
  if (uncompress(raw.data(), &raw_size, png.idat.data(), png.idat.size()) != Z_OK ||
      raw_size != raw.size()) {
    throw std::runtime_error("bad image data");
  }
  Bytes out(stride * png.height);
  for (std::size_t y = 0; y < png.height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    for (std::size_t i = 0; i < stride; ++i) {
      const int x = raw[y * (stride + 1) + 1 + i];
      // a, b and c are the decoded bytes to the left, above, and above left, with 0 outside the
      // picture. They are read from out, so rows must be decoded from the top and bytes from the
      // left.
      const int a = i >= 4 ? out[y * stride + i - 4] : 0;
      const int b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const int c = i >= 4 && y > 0 ? out[(y - 1) * stride + i - 4] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          // The sum is an int and does not wrap at 256: 200 and 100 give 150.
          predicted = (a + b) / 2;
          break;
        case 4: {
          // The Paeth predictor takes the neighbour nearest to a + b - c, and ties go to a, then
          // b. With a = 10, b = 20, c = 12, p is 18, the distances are 8, 2 and 6, and b is
          // chosen.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default:
          throw std::runtime_error("bad filter");
      }
      // The cast keeps the sum modulo 256, as PNG filters require: 250 + 10 gives 4.
      out[y * stride + i] = static_cast<std::uint8_t>(x + predicted);
    }
  }
  return out;
}

// One directory entry with its fields as stored, so an edge of 256 appears here as 0, plus the
// bytes of its picture.
struct IcoPicture {
  std::uint32_t width_byte, height_byte, colours, planes, bpp;
  Bytes png;
};

std::vector<IcoPicture> read_ico(const Bytes& b) {
  // ASSERT cannot be used here, since it returns without a value and this function has to return
  // one.
  EXPECT_EQ(le16(b, 0), 0u);  // reserved
  EXPECT_EQ(le16(b, 2), 1u);  // icon
  std::vector<IcoPicture> out;
  for (std::uint32_t i = 0; i < le16(b, 4); ++i) {
    // The directory follows a 6-byte header in entries of 16 bytes, so the second entry starts at
    // 22.
    const std::size_t e = 6 + 16 * i;
    const std::uint32_t length = le32(b, e + 8), offset = le32(b, e + 12);
    if (offset + length > b.size()) throw std::runtime_error("picture past the end");
    out.push_back({b[e], b[e + 1], b[e + 2], le16(b, e + 4), le16(b, e + 6),
                   Bytes(b.begin() + offset, b.begin() + offset + length)});
  }
  return out;
}

TEST(SettingsIcons, IcoHoldsSixPngPicturesInOrder) {
  const std::vector<IcoPicture> pictures = read_ico(read_file("icons/icon.ico"));
  // 32 comes first because the window icon is made from the first picture, as the last test
  // checks.
  const std::uint32_t sizes[] = {32, 16, 24, 48, 64, 256};
  // Guards the loop, which indexes sizes by picture number.
  ASSERT_EQ(pictures.size(), std::size(sizes));
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const IcoPicture& p = pictures[i];
    // An edge is stored in one byte, which cannot hold 256; the ICO format writes 0 for it.
    const std::uint32_t edge = sizes[i] == 256 ? 0 : sizes[i];
    const std::string what = "ico picture " + std::to_string(i + 1);
    EXPECT_EQ(p.width_byte, edge) << what;
    EXPECT_EQ(p.height_byte, edge) << what;
    EXPECT_EQ(p.colours, 0u) << what;
    EXPECT_EQ(p.planes, 1u) << what;
    EXPECT_EQ(p.bpp, 32u) << what;
    expect_plain_rgba_png(p.png, sizes[i], what);
  }
}

TEST(SettingsIcons, PngFilesAndIcnsEntries) {
  expect_plain_rgba_png(read_file("icons/32x32.png"), 32, "32x32.png");
  expect_plain_rgba_png(read_file("icons/128x128.png"), 128, "128x128.png");
  // The name gives the size in points; at double scale the picture is 256 pixels wide.
  expect_plain_rgba_png(read_file("icons/128x128@2x.png"), 256, "128x128@2x.png");

  const Bytes icns = read_file("icons/icon.icns");
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
  EXPECT_EQ(be32(icns, 4), icns.size());
  std::vector<std::string> kinds;
  for (std::size_t at = 8; at < icns.size();) {
    const std::string kind(icns.begin() + at, icns.begin() + at + 4);
    const std::uint32_t length = be32(icns, at + 4);
    // The length includes the entry's own 8-byte header. Zero would keep the loop in place
    // forever, and anything else below 8 would turn the data range backwards.
    ASSERT_GE(length, 8u);
    ASSERT_LE(at + length, icns.size());
    // A kind that is not listed gives 0, which ends the test just below.
    const std::uint32_t size = kind == "icp4"   ? 16
                               : kind == "icp5" ? 32
                               : kind == "icp6" ? 64
                               : kind == "ic07" ? 128
                               : kind == "ic08" ? 256
                               : kind == "ic09" ? 512
                                                : 0;
    ASSERT_NE(size, 0u) << "unexpected icns entry " << kind;
    expect_plain_rgba_png(Bytes(icns.begin() + at + 8, icns.begin() + at + length), size, kind);
    kinds.push_back(kind);
    at += length;
  }
  // Also catches entries that are missing, repeated or out of order.
  EXPECT_EQ(kinds, (std::vector<std::string>{"icp4", "icp5", "icp6", "ic07", "ic08", "ic09"}));
}

TEST(SettingsIcons, WindowIconIsTheIcosFirstPicture) {
  const std::vector<IcoPicture> pictures = read_ico(read_file("icons/icon.ico"));
  ASSERT_FALSE(pictures.empty());
  const Bytes expected = decode_rgba(read_png(pictures[0].png));
  // Must hold before the comparison below, which takes its length from expected and would
  // otherwise read past the compiled-in array.
  ASSERT_EQ(expected.size(), kWindowIconBytes);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), kWindowIconRgba));

  // A real picture: a transparent corner, an opaque middle, and more than one colour.
  EXPECT_EQ(kWindowIconRgba[3], 0);
  // The alpha byte of the pixel in row 16, column 16: (16 * 32 + 16) * 4 + 3 = 2115.
  EXPECT_EQ(kWindowIconRgba[(16 * 32 + 16) * 4 + 3], 255);
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < kWindowIconBytes; i += 4) {
    // Packs red, green and blue into one number and leaves alpha out, so differences in
    // transparency alone do not count as colours.
    colours.insert(kWindowIconRgba[i] << 16 | kWindowIconRgba[i + 1] << 8 | kWindowIconRgba[i + 2]);
  }
  EXPECT_GT(colours.size(), 2u);
}

}  // namespace
}  // namespace quillora::settings
