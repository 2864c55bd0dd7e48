#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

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

// Whole-image buffers the RGBA reader takes besides the result: one strip or one tile.
std::uint64_t working_bytes(TIFF* tif) {
  std::uint64_t block = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  std::uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  return planar == PLANARCONFIG_SEPARATE ? block * samples : block;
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
  char message[1024] = {0};
  if (!TIFFRGBAImageOK(tif.get(), message)) {
    return format_error(Format::Tiff, message[0] ? message : "unsupported image layout");
  }
  Rgba image = make_rgba(width, height);
  auto* raster = reinterpret_cast<std::uint32_t*>(image.pixels.data());
  if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster, ORIENTATION_TOPLEFT, 1)) {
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

}  // namespace image
