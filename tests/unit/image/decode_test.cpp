// Decoded pixels are compared with what a reference decoder (Pillow or ImageMagick) or the
// format's definition gives; tests/fixtures/images/generate.py writes both.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/image/decode.h"
#include "common/image/formats.h"

namespace image {
namespace {

using ByteVector = std::vector<std::uint8_t>;

ByteVector read_file(const std::string& name) {
  std::ifstream in(std::string(IMAGE_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), {});
}

ByteVector bytes(std::string_view s) {
  return ByteVector(s.begin(), s.end());
}

struct Fixture {
  std::string name;
  std::uint32_t width = 0, height = 0;
  int tolerance = 0;
};

std::vector<Fixture> manifest() {
  std::ifstream in(std::string(IMAGE_FIXTURE_DIR) + "/manifest.txt");
  std::vector<Fixture> fixtures;
  Fixture f;
  while (in >> f.name >> f.width >> f.height >> f.tolerance) fixtures.push_back(f);
  return fixtures;
}

// The first differing pixel, or "" when every channel is within tolerance. Colour under
// full transparency carries no meaning and is not compared.
std::string first_difference(const ByteVector& got, const ByteVector& want, std::uint32_t width,
                             int tolerance) {
  if (got.size() != want.size()) return "size " + std::to_string(got.size());
  for (std::size_t i = 0; i < want.size(); i += 4) {
    const int channels = want[i + 3] == 0 ? 1 : 4;
    for (int k = 0; k < channels; ++k) {
      const std::size_t c = want[i + 3] == 0 ? i + 3 : i + k;
      if (std::abs(int(got[c]) - int(want[c])) > tolerance) {
        const std::size_t pixel = i / 4;
        std::ostringstream out;
        out << "pixel (" << pixel % width << "," << pixel / width << ") channel " << c % 4
            << ": got " << int(got[c]) << ", want " << int(want[c]);
        return out.str();
      }
    }
  }
  return "";
}

TEST(DecodeFixtures, EveryFormatMatchesTheReferenceDecoder) {
  const auto fixtures = manifest();
  ASSERT_GT(fixtures.size(), 30u) << "run tests/fixtures/images/generate.py";
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    auto result = decode_to_rgba(read_file(f.name));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().width, f.width);
    EXPECT_EQ(result.value().height, f.height);
    EXPECT_EQ(
        first_difference(result.value().pixels, read_file(f.name + ".rgba"), f.width, f.tolerance),
        "");
  }
}

TEST(DecodeFixtures, EveryDecoderChecksTheMemoryLimitFromTheHeader) {
  for (const Fixture& f : manifest()) {
    SCOPED_TRACE(f.name);
    // One byte short of the RGBA result alone.
    const Limits tight{std::uint64_t{f.width} * f.height * 4 - 1};
    auto result = decode_to_rgba(read_file(f.name), tight);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().find("would need"), std::string::npos) << result.error();
  }
}

TEST(DecodeFixtures, TruncatedFilesGiveAnErrorNamingTheFormat) {
  for (const Fixture& f : manifest()) {
    // Cut inside its second page, a multi-page file still holds a whole first page.
    if (f.name == "two_pages.tif") continue;
    SCOPED_TRACE(f.name);
    const ByteVector whole = read_file(f.name);
    const std::string format(format_name(detect_format(whole)));
    for (std::size_t keep : {whole.size() * 2 / 3, whole.size() / 2, std::size_t{12}}) {
      SCOPED_TRACE(keep);
      const ByteVector cut(whole.begin(), whole.begin() + keep);
      auto result = decode_to_rgba(cut);
      EXPECT_FALSE(result.ok());
      if (!result.ok()) {
        EXPECT_EQ(result.error().rfind(format + ": ", 0), 0u) << result.error();
      }
    }
  }
}

TEST(DetectFormat, RecognisesSignaturesOnly) {
  const struct {
    std::string_view data;
    Format format;
  } cases[] = {
      {"\x89PNG\r\n\x1a\n", Format::Png},
      {"\xFF\xD8\xFF\xE0", Format::Jpeg},
      {"GIF87a", Format::Gif},
      {"GIF89a", Format::Gif},
      {"GIF88a", Format::Unknown},
      {std::string_view("RIFF\0\0\0\0WEBPVP8 ", 16), Format::WebP},
      {std::string_view("RIFF\0\0\0\0WAVEfmt ", 16), Format::Unknown},
      {std::string_view("II*\0", 4), Format::Tiff},
      {std::string_view("MM\0*", 4), Format::Tiff},
      {"BM", Format::Bmp},
      {std::string_view("\0\0\1\0", 4), Format::Ico},
      {std::string_view("\0\0\2\0", 4), Format::Unknown},  // cursor
      {"DDS ", Format::Dds},
      {"#?RADIANCE\n", Format::RadianceHdr},
      {"#?RGBE\n", Format::Unknown},
      {"\x76\x2F\x31\x01", Format::OpenExr},
      {"qoif", Format::Qoi},
      {"P1", Format::Netpbm},
      {"P7", Format::Netpbm},
      {"P8", Format::Unknown},
      {"farbfeld", Format::Farbfeld},
      {std::string_view("\0\0\0\x1c"
                        "ftypavif",
                        12),
       Format::Avif},
      {std::string_view("\0\0\0\x1c"
                        "ftypheic",
                        12),
       Format::Unknown},
      {"%PDF-1.7", Format::Unknown},
      {"", Format::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.data));
    const ByteVector data = bytes(c.data);
    EXPECT_EQ(detect_format(data), c.format);
  }
}

TEST(DecodeErrors, UnsupportedInputIsRefusedWithAReadableText) {
  // A true-colour TGA header: no signature, so never guessed.
  const ByteVector tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3};
  auto result = decode_to_rgba(tga);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().rfind("unrecognised image format (data starts with 00 00 02 00", 0), 0u)
      << result.error();

  result =
      decode_to_rgba(bytes(std::string_view("\0\0\0\x1c"
                                            "ftypavif\0\0\0\0",
                                            16)));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "AVIF images are not supported; convert the picture to PNG or JPEG");

  result = decode_to_rgba(ByteVector{});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "no image data");
}

// A PNG whose header claims 100,000 x 100,000 pixels: refused from the header alone.
ByteVector huge_png() {
  ByteVector png = read_file("rgb8.png");
  const std::uint32_t side = 100000;
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
    png[20 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
  }
  // Recompute the IHDR checksum (CRC-32 of type and data).
  std::uint32_t crc = 0xFFFFFFFFu;
  for (int i = 12; i < 29; ++i) {
    crc ^= png[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc ^= 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

TEST(DecodeErrors, HugeDimensionsAreRefusedBeforeDecoding) {
  auto result = decode_to_rgba(huge_png());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            "PNG: image of 100000x100000 pixels would need 37.3 GiB of memory to decode, more "
            "than the limit of 512.0 MiB");
}

TEST(DecodeErrors, ZeroSizedHeadersAreRefused) {
  const ByteVector farbfeld = bytes(std::string_view("farbfeld\0\0\0\0\0\0\0\x05", 16));
  auto result = decode_to_rgba(farbfeld);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "farbfeld: the header gives an empty image (0x5 pixels)");
  result = decode_to_rgba(bytes("P5 0 3 255\n"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Netpbm: the header gives an empty image (0x3 pixels)");
}

TEST(DecodeErrors, LyingSizesInOurOwnFormatsNeverReadPastTheData) {
  const std::string_view cases[] = {
      "P6 4 4 255\n\x01\x02",   // raw samples missing
      "P3 2 1 255\n1 2 3 4 5",  // plain samples missing
      "P2 1 1 0\n0",            // maxval out of range
      "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n\x01\x02\x03\x04\x05",
      "P7\nWIDTH 1\nHEIGHT 1\n",  // no ENDHDR
      "P1 3 1 0 1 2",             // not a bit
  };
  for (std::string_view c : cases) {
    SCOPED_TRACE(std::string(c));
    auto result = decode_to_rgba(bytes(c));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().rfind("Netpbm: ", 0), 0u) << result.error();
  }
}

TEST(DecodeIco, EntryPointingOutsideTheFileIsRefused) {
  ByteVector ico = read_file("bmp_entries.ico");
  // The second entry (16x16, the one chosen) claims an offset beyond the end.
  ico[6 + 16 + 12] = 0xFF;
  ico[6 + 16 + 13] = 0xFF;
  auto result = decode_to_rgba(ico);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "ICO: an entry points outside the file");
}

}  // namespace
}  // namespace image
