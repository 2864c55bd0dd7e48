// Our decode (format detection, header checks, conversion to RGBA) against the bare library
// decode into RGBA, for a 4000x3000 PNG and JPEG made here. Target: ratio at most 1.15.
#include <benchmark/benchmark.h>
#include <spng.h>
#include <turbojpeg.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "common/image/decode.h"

namespace {

constexpr std::uint32_t kWidth = 4000, kHeight = 3000;

// Smooth gradients with a little noise, which compresses about like a photograph.
std::vector<std::uint8_t> photo_like_rgb() {
  std::vector<std::uint8_t> rgb(std::size_t{kWidth} * kHeight * 3);
  std::mt19937 random(3);
  std::size_t i = 0;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const int noise = static_cast<int>(random() % 9) - 4;
      rgb[i++] = static_cast<std::uint8_t>(std::clamp(int(x * 255 / kWidth) + noise, 0, 255));
      rgb[i++] = static_cast<std::uint8_t>(std::clamp(int(y * 255 / kHeight) + noise, 0, 255));
      rgb[i++] = static_cast<std::uint8_t>(std::clamp(int((x + y) % 256) + noise, 0, 255));
    }
  }
  return rgb;
}

const std::vector<std::uint8_t>& png_file() {
  static const std::vector<std::uint8_t> file = [] {
    const auto rgb = photo_like_rgb();
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{kWidth, kHeight, 8, SPNG_COLOR_TYPE_TRUECOLOR, 0, 0, 0};
    spng_set_ihdr(ctx, &ihdr);
    if (spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
      throw std::runtime_error("PNG encoding failed");
    }
    std::size_t size = 0;
    int error = 0;
    auto* data = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &size, &error));
    std::vector<std::uint8_t> out(data, data + size);
    std::free(data);
    spng_ctx_free(ctx);
    return out;
  }();
  return file;
}

const std::vector<std::uint8_t>& jpeg_file() {
  static const std::vector<std::uint8_t> file = [] {
    auto rgb = photo_like_rgb();
    tjhandle handle = tjInitCompress();
    unsigned char* data = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &data, &size, TJSAMP_420, 90,
                    0)) {
      throw std::runtime_error("JPEG encoding failed");
    }
    std::vector<std::uint8_t> out(data, data + size);
    tjFree(data);
    tjDestroy(handle);
    return out;
  }();
  return file;
}

void BM_OurDecode_Png(benchmark::State& state) {
  const auto& file = png_file();
  for (auto _ : state) {
    auto image = image::decode_to_rgba(file);
    if (!image) state.SkipWithError(image.error().c_str());
    benchmark::DoNotOptimize(image.value().pixels.data());
  }
  state.counters["file_MB"] = file.size() / 1e6;
}

void BM_BareSpng_Png(benchmark::State& state) {
  const auto& file = png_file();
  for (auto _ : state) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    std::size_t size = 0;
    spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[size]);
    if (spng_decode_image(ctx, out.get(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
      state.SkipWithError("decode failed");
    }
    benchmark::DoNotOptimize(out.get());
    spng_ctx_free(ctx);
  }
}

void BM_OurDecode_Jpeg(benchmark::State& state) {
  const auto& file = jpeg_file();
  for (auto _ : state) {
    auto image = image::decode_to_rgba(file);
    if (!image) state.SkipWithError(image.error().c_str());
    benchmark::DoNotOptimize(image.value().pixels.data());
  }
  state.counters["file_MB"] = file.size() / 1e6;
}

void BM_BareTurbojpeg_Jpeg(benchmark::State& state) {
  const auto& file = jpeg_file();
  auto* data = const_cast<unsigned char*>(file.data());
  for (auto _ : state) {
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    tjDecompressHeader3(handle, data, file.size(), &width, &height, &subsampling, &colorspace);
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[std::size_t{4} * width * height]);
    if (tjDecompress2(handle, data, file.size(), out.get(), width, 0, height, TJPF_RGBA, 0)) {
      state.SkipWithError("decode failed");
    }
    benchmark::DoNotOptimize(out.get());
    tjDestroy(handle);
  }
}

// Pairs run back to back so that both sides of a ratio see the same machine load.
BENCHMARK(BM_BareSpng_Png)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_OurDecode_Png)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BareTurbojpeg_Jpeg)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_OurDecode_Jpeg)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
