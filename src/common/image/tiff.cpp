#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/image/formats.h"

namespace image {
namespace {

struct Source {
  Bytes data;
  toff_t pos = 0;
  std::string first_error;
};

tsize_t read_proc(thandle_t handle, tdata_t out, tsize_t size) {
  auto* src = static_cast<Source*>(handle);
  if (size <= 0 || src->pos >= src->data.size()) return 0;
  const auto n =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(size), src->data.size() - src->pos);
  std::memcpy(out, src->data.data() + src->pos, n);
  src->pos += n;
  return static_cast<tsize_t>(n);
}

tsize_t write_proc(thandle_t, tdata_t, tsize_t) {
  return -1;
}

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  auto* src = static_cast<Source*>(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = src->pos;
  if (whence == SEEK_END) base = src->data.size();
  // Offsets past the end are allowed (reads there return nothing), as with a file.
  src->pos = base + offset;
  return src->pos;
}

int close_proc(thandle_t) {
  return 0;
}
toff_t size_proc(thandle_t handle) {
  return static_cast<Source*>(handle)->data.size();
}
int map_proc(thandle_t, tdata_t*, toff_t*) {
  return 0;
}
void unmap_proc(thandle_t, tdata_t, toff_t) {}

constexpr const char* kFileName = "image";

int on_error(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* src = static_cast<Source*>(user);
  if (!src->first_error.empty()) return 1;
  char buf[512];
  std::vsnprintf(buf, sizeof buf, format, args);
  // Messages about the file start with the name it was opened under, which means nothing here.
  std::string_view text(buf);
  const std::string name_prefix = std::string(kFileName) + ": ";
  if (text.starts_with(name_prefix)) text.remove_prefix(name_prefix.size());
  src->first_error = text;
  return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// Messages that the library reports without a handle would go to stderr, which carries the
// program's own log; silence them once for the process.
void silence_global_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

Error tiff_error(const Source& src, std::string_view fallback) {
  return format_error(Format::Tiff, src.first_error.empty() ? fallback : src.first_error);
}

// Whole-image buffers either reader takes besides the result: one strip or one tile (one
// per plane when the samples are stored plane by plane).
std::uint64_t working_bytes(TIFF* tif) {
  std::uint64_t block = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  std::uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  return planar == PLANARCONFIG_SEPARATE ? block * samples : block;
}

enum class Alpha { None, Associated, Unassociated };

// A layout whose stored samples are turned into RGBA here, exactly: unsigned 8- or 16-bit
// grey or RGB, optionally followed by alpha, in strips or tiles, contiguous or planar.
// Everything else (palettes, fewer bits, CMYK, YCbCr, floating point, ...) goes through the
// library's RGBA reader, which premultiplies alpha and so loses precision.
struct PlainLayout {
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 8;
  std::uint16_t samples = 1;  // per pixel, as stored
  std::uint16_t colours = 1;  // 1 grey, 3 RGB
  Alpha alpha = Alpha::None;  // the sample right after the colours
  bool planar = false;
  bool tiled = false;
  std::uint32_t block_width = 0, block_height = 0;
  bool flip_x = false, flip_y = false;

  std::uint16_t channels() const { return colours + (alpha == Alpha::None ? 0 : 1); }
  std::uint32_t max_value() const { return bits == 8 ? 255u : 65535u; }
};

// What the first extra sample means, with the same guesses the RGBA reader makes for files
// that do not say (a fourth RGB sample counts as associated alpha).
Alpha alpha_kind(TIFF* tif, std::uint16_t photometric, std::uint16_t samples) {
  std::uint16_t count = 0;
  std::uint16_t* kinds = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds);
  if (count == 0 || kinds == nullptr) {
    return photometric == PHOTOMETRIC_RGB && samples == 4 ? Alpha::Associated : Alpha::None;
  }
  switch (kinds[0]) {
    case EXTRASAMPLE_ASSOCALPHA:
      return Alpha::Associated;
    case EXTRASAMPLE_UNASSALPHA:
      return Alpha::Unassociated;
    default:
      return samples > 3 ? Alpha::Associated : Alpha::None;
  }
}

// Orientation as the RGBA reader applies it: mirrored rows and columns; the transposed
// orientations are read like their untransposed counterparts.
void set_flips(TIFF* tif, PlainLayout& layout) {
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  switch (orientation) {
    case ORIENTATION_TOPRIGHT:
    case ORIENTATION_RIGHTTOP:
      layout.flip_x = true;
      break;
    case ORIENTATION_BOTRIGHT:
    case ORIENTATION_RIGHTBOT:
      layout.flip_x = layout.flip_y = true;
      break;
    case ORIENTATION_BOTLEFT:
    case ORIENTATION_LEFTBOT:
      layout.flip_y = true;
      break;
    default:
      break;
  }
}

bool set_blocks(TIFF* tif, PlainLayout& layout) {
  layout.tiled = TIFFIsTiled(tif) != 0;
  if (layout.tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &layout.block_width);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &layout.block_height);
  } else {
    layout.block_width = layout.width;
    layout.block_height = layout.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &layout.block_height);
    layout.block_height = std::min(layout.block_height, layout.height);
  }
  return layout.block_width > 0 && layout.block_height > 0;
}

std::optional<PlainLayout> plain_layout(TIFF* tif, std::uint32_t width, std::uint32_t height) {
  PlainLayout layout;
  layout.width = width;
  layout.height = height;
  std::uint16_t photometric = 0, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return std::nullopt;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  if (format != SAMPLEFORMAT_UINT || (layout.bits != 8 && layout.bits != 16)) return std::nullopt;
  if (photometric == PHOTOMETRIC_RGB) {
    layout.colours = 3;
  } else if (photometric != PHOTOMETRIC_MINISBLACK) {
    return std::nullopt;
  }
  if (layout.samples < layout.colours) return std::nullopt;
  if (layout.samples > layout.colours) {
    layout.alpha = alpha_kind(tif, photometric, layout.samples);
  }
  layout.planar = planar == PLANARCONFIG_SEPARATE;
  set_flips(tif, layout);
  if (!set_blocks(tif, layout)) return std::nullopt;
  return layout;
}

std::uint8_t to_8bit(std::uint32_t value, std::uint32_t max_value) {
  return max_value == 255 ? static_cast<std::uint8_t>(value) : scale_to_8bit(value, max_value);
}

// One pixel's channels (colours, then alpha) at full precision into 8-bit unassociated RGBA.
void store_pixel(const PlainLayout& layout, const std::uint32_t* value, std::uint8_t* out) {
  const std::uint32_t max = layout.max_value();
  const std::uint32_t alpha = layout.alpha == Alpha::None ? max : value[layout.colours];
  for (int c = 0; c < 3; ++c) {
    std::uint32_t v = value[layout.colours == 1 ? 0 : c];
    if (layout.alpha == Alpha::Associated) {
      v = alpha == 0 ? 0 : std::min(max, (v * max + alpha / 2) / alpha);
    }
    out[c] = to_8bit(v, max);
  }
  out[3] = to_8bit(alpha, max);
}

// Reads strip or tile after strip or tile into buffers of one block each, and converts each
// into its place in the result.
class PlainReader {
 public:
  PlainReader(TIFF* tif, const PlainLayout& layout, Rgba& image)
      : tif_(tif), layout_(layout), image_(image) {}

  // Empty on success, else why the data could not be read.
  std::optional<std::string> read() {
    const std::uint64_t block_bytes = layout_.tiled ? TIFFTileSize64(tif_) : TIFFStripSize64(tif_);
    row_bytes_ = layout_.tiled ? TIFFTileRowSize64(tif_) : TIFFScanlineSize64(tif_);
    if (block_bytes == 0 || row_bytes_ == 0) return "the image layout is damaged";
    planes_.assign(layout_.planar ? layout_.channels() : 1,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(block_bytes)));
    for (std::uint32_t y = 0; y < layout_.height; y += layout_.block_height) {
      for (std::uint32_t x = 0; x < layout_.width; x += layout_.block_width) {
        if (!read_block(x, y)) return "the image data is damaged or cut off";
        convert_block(x, y);
      }
    }
    return std::nullopt;
  }

 private:
  std::uint32_t rows_in_block(std::uint32_t y) const {
    return std::min(layout_.block_height, layout_.height - y);
  }

  bool read_block(std::uint32_t x, std::uint32_t y) {
    for (std::size_t p = 0; p < planes_.size(); ++p) {
      const auto sample = static_cast<std::uint16_t>(p);
      auto& buffer = planes_[p];
      const auto size = static_cast<tmsize_t>(buffer.size());
      tmsize_t got = 0;
      std::uint64_t wanted = buffer.size();
      if (layout_.tiled) {
        got =
            TIFFReadEncodedTile(tif_, TIFFComputeTile(tif_, x, y, 0, sample), buffer.data(), size);
      } else {
        got = TIFFReadEncodedStrip(tif_, TIFFComputeStrip(tif_, y, sample), buffer.data(), size);
        wanted = row_bytes_ * rows_in_block(y);
      }
      if (got < 0 || static_cast<std::uint64_t>(got) < wanted) return false;
    }
    return true;
  }

  std::uint32_t sample_at(std::size_t plane, std::size_t index) const {
    const std::uint8_t* data = planes_[plane].data();
    if (layout_.bits == 8) return data[index];
    std::uint16_t value;  // already in native byte order
    std::memcpy(&value, data + index * 2, sizeof value);
    return value;
  }

  void convert_block(std::uint32_t x0, std::uint32_t y0) {
    const std::uint32_t columns = std::min(layout_.block_width, layout_.width - x0);
    const std::uint32_t rows = rows_in_block(y0);
    const std::size_t row_samples = row_bytes_ / (layout_.bits / 8);
    const std::size_t step = layout_.planar ? 1 : layout_.samples;
    std::uint32_t value[4] = {0, 0, 0, 0};
    for (std::uint32_t j = 0; j < rows; ++j) {
      const std::uint32_t y = y0 + j;
      const std::uint32_t out_y = layout_.flip_y ? layout_.height - 1 - y : y;
      for (std::uint32_t i = 0; i < columns; ++i) {
        const std::size_t first = j * row_samples + i * step;
        for (std::uint16_t c = 0; c < layout_.channels(); ++c) {
          value[c] = layout_.planar ? sample_at(c, first) : sample_at(0, first + c);
        }
        const std::uint32_t x = x0 + i;
        const std::uint32_t out_x = layout_.flip_x ? layout_.width - 1 - x : x;
        const std::size_t pixel = std::size_t{out_y} * layout_.width + out_x;
        store_pixel(layout_, value, image_.pixels.data() + pixel * 4);
      }
    }
  }

  TIFF* tif_;
  const PlainLayout& layout_;
  Rgba& image_;
  std::uint64_t row_bytes_ = 0;
  std::vector<std::vector<std::uint8_t>> planes_;
};

Result<Rgba> read_with_rgba_reader(TIFF* tif, const Source& src, std::uint32_t width,
                                   std::uint32_t height) {
  char message[1024] = {0};
  if (!TIFFRGBAImageOK(tif, message)) {
    return format_error(Format::Tiff, message[0] ? message : "unsupported image layout");
  }
  Rgba image = make_rgba(width, height);
  auto* raster = reinterpret_cast<std::uint32_t*>(image.pixels.data());
  if (!TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 1)) {
    return tiff_error(src, "the image data is damaged or cut off");
  }
  // Each pixel is packed as A<<24 | B<<16 | G<<8 | R, which is RGBA in memory on
  // little-endian machines only.
  if constexpr (std::endian::native == std::endian::big) {
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
      raster[i] = __builtin_bswap32(raster[i]);
    }
  }
  // The reader hands out premultiplied colour whenever the file has alpha.
  unpremultiply(image);
  return image;
}

}  // namespace

// The first page.
Result<Rgba> decode_tiff(Bytes data, const Limits& limits) {
  silence_global_handlers();
  Source src{data, 0, {}};
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) return format_error(Format::Tiff, "out of memory");
  // A backstop for the library's own buffers; the image itself is checked below.
  constexpr std::uint64_t kSmallestCap = std::uint64_t{16} << 20;
  TIFFOpenOptionsSetMaxSingleMemAlloc(
      options.get(), static_cast<tmsize_t>(std::max(limits.memory_bytes, kSmallestCap)));
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &src);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, &src);
  std::unique_ptr<TIFF, TiffCloser> tif(
      TIFFClientOpenExt(kFileName, "rm", &src, read_proc, write_proc, seek_proc, close_proc,
                        size_proc, map_proc, unmap_proc, options.get()));
  if (!tif) return tiff_error(src, "cannot read the file header");

  std::uint32_t width = 0, height = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  if (auto error =
          check_dimensions(Format::Tiff, width, height, working_bytes(tif.get()), limits)) {
    return *error;
  }
  const auto layout = plain_layout(tif.get(), width, height);
  if (!layout) return read_with_rgba_reader(tif.get(), src, width, height);
  Rgba image = make_rgba(width, height);
  if (auto failure = PlainReader(tif.get(), *layout, image).read()) {
    return tiff_error(src, *failure);
  }
  return image;
}

}  // namespace image
