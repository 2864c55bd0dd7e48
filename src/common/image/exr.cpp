#include <ImfIO.h>
#include <ImfRgbaFile.h>
#include <ImfThreading.h>
#include <openexr.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "common/image/formats.h"

namespace image {
namespace {

class MemoryStream final : public Imf::IStream {
 public:
  explicit MemoryStream(Bytes data) : Imf::IStream("memory"), data_(data) {}

  bool read(char out[], int n) override {
    if (n < 0 || pos_ > data_.size() || static_cast<std::uint64_t>(n) > data_.size() - pos_) {
      throw std::runtime_error("the file is truncated");
    }
    std::memcpy(out, data_.data() + pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::uint64_t>(n);
    return pos_ < data_.size();
  }
  std::uint64_t tellg() override { return pos_; }
  void seekg(std::uint64_t pos) override { pos_ = pos; }
  void clear() override {}

 private:
  Bytes data_;
  std::uint64_t pos_ = 0;
};

struct HeaderProbe {
  Bytes data;
  std::string error;
};

int64_t probe_read(exr_const_context_t, void* user, void* buffer, uint64_t size, uint64_t offset,
                   exr_stream_error_func_ptr_t) {
  auto* probe = static_cast<HeaderProbe*>(user);
  if (offset >= probe->data.size()) return 0;
  const auto n = std::min<std::uint64_t>(size, probe->data.size() - offset);
  std::memcpy(buffer, probe->data.data() + offset, n);
  return static_cast<int64_t>(n);
}

int64_t probe_size(exr_const_context_t, void* user) {
  return static_cast<int64_t>(static_cast<HeaderProbe*>(user)->data.size());
}

void probe_error(exr_const_context_t ctx, exr_result_t, const char* message) {
  void* user = nullptr;
  if (exr_get_user_data(ctx, &user) == EXR_ERR_SUCCESS && user) {
    auto* probe = static_cast<HeaderProbe*>(user);
    if (probe->error.empty() && message) probe->error = message;
  }
}

// Reads only the header, so that the size is known before the full reader takes memory
// proportional to the claimed height.
Result<exr_attr_box2i_t> read_data_window(Bytes data) {
  HeaderProbe probe{data, {}};
  exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
  init.user_data = &probe;
  init.read_fn = probe_read;
  init.size_fn = probe_size;
  init.error_handler_fn = probe_error;
  exr_context_t ctx = nullptr;
  exr_result_t rc = exr_start_read(&ctx, "image", &init);
  exr_attr_box2i_t box{};
  if (rc == EXR_ERR_SUCCESS) rc = exr_get_data_window(ctx, 0, &box);
  exr_finish(&ctx);
  if (rc != EXR_ERR_SUCCESS) {
    return format_error(Format::OpenExr,
                        probe.error.empty() ? exr_get_default_error_message(rc) : probe.error);
  }
  return box;
}

}  // namespace

// The first part, its data window, converted from linear half floats by clamping.
Result<Rgba> decode_openexr(Bytes data, const Limits& limits) {
  auto window = read_data_window(data);
  if (!window) return Error{window.error()};
  const exr_attr_box2i_t box = window.value();
  const std::int64_t width = std::int64_t{box.max.x} - box.min.x + 1;
  const std::int64_t height = std::int64_t{box.max.y} - box.min.y + 1;
  if (width <= 0 || height <= 0) {
    return format_error(Format::OpenExr, "the data window is empty");
  }
  if (auto error = check_dimensions(Format::OpenExr, width, height,
                                    buffer_size(width, height, sizeof(Imf::Rgba)), limits)) {
    return *error;
  }
  try {
    MemoryStream stream(data);
    Imf::RgbaInputFile file(stream, 0);
    const auto dw = file.dataWindow();
    if (dw.min.x != box.min.x || dw.min.y != box.min.y || dw.max.x != box.max.x ||
        dw.max.y != box.max.y) {
      return format_error(Format::OpenExr, "inconsistent data window");
    }
    std::vector<Imf::Rgba> wide(static_cast<std::size_t>(width * height));
    // The frame buffer is addressed with the window's coordinates, which may be negative.
    Imf::Rgba* origin = wide.data() - box.min.x - static_cast<std::ptrdiff_t>(box.min.y) * width;
    file.setFrameBuffer(origin, 1, static_cast<std::size_t>(width));
    file.readPixels(box.min.y, box.max.y);
    Rgba image = make_rgba(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    std::uint8_t* out = image.pixels.data();
    for (const Imf::Rgba& px : wide) {
      *out++ = float_to_8bit(px.r);
      *out++ = float_to_8bit(px.g);
      *out++ = float_to_8bit(px.b);
      *out++ = float_to_8bit(px.a);
    }
    return image;
  } catch (const std::exception& e) {
    return format_error(Format::OpenExr, e.what());
  } catch (...) {
    return format_error(Format::OpenExr, "damaged image data");
  }
}

}  // namespace image
