// Throughput of the strict base64 decoder on a multi-megabyte payload (bytes of base64 text
// per second). Target: at least 1.5 GB/s.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "inkpress/base64.h"

namespace {

std::string random_base64(std::size_t bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(1);
  std::string text(bytes / 3 * 4, 'A');
  for (char& c : text) c = kAlphabet[random() % 64];
  return text;
}

void BM_Base64Decode(benchmark::State& state) {
  const std::string text = random_base64(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto decoded = inkpress::base64_decode(text);
    benchmark::DoNotOptimize(decoded.value().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64Decode)->Arg(64 << 10)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
