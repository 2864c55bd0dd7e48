#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/image/formats.h"

namespace image {
namespace {

struct Reader {
  Bytes data;
  std::size_t pos = 0;
};

int read_from_memory(GifFileType* gif, GifByteType* out, int length) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const std::size_t left = reader->data.size() - reader->pos;
  const std::size_t n = std::min<std::size_t>(left, length < 0 ? 0 : length);
  std::memcpy(out, reader->data.data() + reader->pos, n);
  reader->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

Error gif_error(int code) {
  switch (code) {
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON:
      return format_error(Format::Gif, "the file is truncated");
    case D_GIF_ERR_NO_SCRN_DSCR:
      return format_error(Format::Gif, "the header or colour table is incomplete");
    case D_GIF_ERR_NO_IMAG_DSCR:
      return format_error(Format::Gif, "the file holds no image");
    case D_GIF_ERR_DATA_TOO_BIG:
      return format_error(Format::Gif, "the image data is larger than its frame");
    case D_GIF_ERR_WRONG_RECORD:
    case D_GIF_ERR_IMAGE_DEFECT:
      return format_error(Format::Gif, "damaged image data");
    default:
      break;
  }
  const char* text = GifErrorString(code);
  return format_error(Format::Gif, text ? text : "unknown decoder error");
}

// Reads extension blocks up to the first image, keeping the transparent colour index of a
// graphic control extension (-1 when none).
bool skip_to_first_image(GifFileType* gif, int& transparent) {
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
    if (type == TERMINATE_RECORD_TYPE) {
      gif->Error = D_GIF_ERR_NO_IMAG_DSCR;
      return false;
    }
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
      transparent = (block[1] & 1) ? block[4] : -1;
    }
    while (block) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
  }
}

// The order in which an interlaced image stores its rows.
std::vector<int> row_order(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(height);
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  }
  return rows;
}

}  // namespace

// The first frame, drawn on the logical screen; what it does not cover stays transparent.
Result<Rgba> decode_gif(Bytes data, const Limits& limits) {
  Reader reader{data};
  int code = 0;
  GifHandle gif(DGifOpen(&reader, read_from_memory, &code));
  if (!gif) return gif_error(code);
  int transparent = -1;
  if (!skip_to_first_image(gif.get(), transparent)) return gif_error(gif->Error);

  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colours) return format_error(Format::Gif, "the file has no colour table");
  if (frame.Left < 0 || frame.Top < 0 || frame.Width <= 0 || frame.Height <= 0) {
    return format_error(Format::Gif, "the first frame has no pixels");
  }
  const std::uint64_t width = std::max<std::uint64_t>(gif->SWidth, frame.Left + frame.Width);
  const std::uint64_t height = std::max<std::uint64_t>(gif->SHeight, frame.Top + frame.Height);
  if (auto error = check_dimensions(Format::Gif, width, height, frame.Width, limits)) {
    return *error;
  }
  Rgba image = make_rgba(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  std::vector<GifPixelType> line(frame.Width);
  for (int y : row_order(frame.Height, frame.Interlace)) {
    if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) {
      return gif_error(gif->Error);
    }
    std::uint8_t* out = &image.pixels[((frame.Top + y) * width + frame.Left) * 4];
    for (int x = 0; x < frame.Width; ++x, out += 4) {
      const int index = line[x];
      if (index == transparent) continue;  // already transparent black
      if (index < colours->ColorCount) {
        const GifColorType& c = colours->Colors[index];
        out[0] = c.Red;
        out[1] = c.Green;
        out[2] = c.Blue;
      }
      out[3] = 255;
    }
  }
  return image;
}

}  // namespace image
