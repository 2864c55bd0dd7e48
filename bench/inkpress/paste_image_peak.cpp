// Peak memory of one image paste, measured on a 4000x3000 PNG.
//   paste_image_peak write <request-file>   writes the execute request line (done apart, so
//                                           encoding never shows in the measured process)
//   paste_image_peak paste <request-file>   reads the line, takes the action's text and pastes,
//                                           then prints the peak resident size and the bound
// The clipboard here only reads the pixels: what a real backend keeps of them is its own.
#include <spng.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "inkpress/paste.h"
#include "inkpress/protocol.h"  // PasteImage

namespace {

using namespace inkpress;

constexpr std::uint32_t kWidth = 4000, kHeight = 3000;

std::vector<std::uint8_t> photo_like_png() {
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
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{kWidth, kHeight, 8, SPNG_COLOR_TYPE_TRUECOLOR, 0, 0, 0};
  spng_set_ihdr(ctx, &ihdr);
  spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  std::size_t size = 0;
  int error = 0;
  auto* data = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &size, &error));
  std::vector<std::uint8_t> out(data, data + size);
  std::free(data);
  spng_ctx_free(ctx);
  return out;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = bytes[i] << 16;
    if (n > 1) v |= bytes[i + 1] << 8;
    if (n > 2) v |= bytes[i + 2];
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

class ReadingClipboard final : public Clipboard {
 public:
  Result<std::string> get_text() override { return fail("no text"); }
  Result<Snapshot> get_snapshot() override { return fail("no text"); }
  MaybeError set_snapshot(const Snapshot&, WriteOptions) override { return std::nullopt; }
  MaybeError set_text(SharedText, WriteOptions) override { return std::nullopt; }
  MaybeError set_html(std::string_view, std::string_view, WriteOptions) override {
    return std::nullopt;
  }
  MaybeError set_image(const RgbaImage& image, WriteOptions) override {
    std::uint64_t sum = 0;
    for (std::uint8_t b : image.pixels) sum += b;
    checksum = sum;
    return std::nullopt;
  }
  std::uint64_t checksum = 0;
};

class NoKeys final : public KeyboardSynthesizer {
 public:
  MaybeError press(const Key&) override { return std::nullopt; }
  MaybeError release(const Key&) override { return std::nullopt; }
  MaybeError click(const Key&) override { return std::nullopt; }
};

class NoSleep final : public Clock {
 public:
  void sleep(std::chrono::microseconds) override {}
  std::chrono::system_clock::time_point now() override { return std::chrono::system_clock::now(); }
};

int write_request(const char* path) {
  const auto png = photo_like_png();
  std::ofstream out(path, std::ios::binary);
  out << R"({"type":"execute","actions":[{"type":"paste_image","base64_data":")" << base64(png)
      << "\"}]}";
  std::printf("PNG %zu bytes\n", png.size());
  return 0;
}

int paste(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::string line((std::istreambuf_iterator<char>(in)), {});  // kept, as a main loop would
  // The action's own copy of the text, as the request decoder hands it over. (Taken by hand
  // so that the driver does not depend on the decoder; the memory held is the same.)
  const std::string key = "\"base64_data\":\"";
  const std::size_t start = line.find(key) + key.size();
  PasteImage action{line.substr(start, line.find('"', start) - start)};
  ReadingClipboard clipboard;
  NoKeys keys;
  NoSleep clock;
  if (auto error = paste_image(action.base64_data, WriteOptions{}, clipboard, keys, clock)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double mib = 1024.0 * 1024.0;
  const double file = action.base64_data.size() / 4 * 3 / mib;
  const double rgba = 4.0 * kWidth * kHeight / mib;
  const double bound = 1.5 * (line.size() / mib + file + rgba);
  std::printf("line %.1f MiB, file %.1f MiB, RGBA %.1f MiB; bound %.1f MiB; peak RSS %.1f MiB\n",
              line.size() / mib, file, rgba, bound, usage.ru_maxrss / 1024.0);
  return usage.ru_maxrss / 1024.0 <= bound ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "write") return write_request(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "paste") return paste(argv[2]);
  std::fprintf(stderr, "usage: paste_image_peak write|paste <request-file>\n");
  return 2;
}
