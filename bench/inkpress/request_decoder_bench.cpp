// Decoding a 10 MB paste_text request line, next to a general-purpose JSON parser building its
// document tree from the same line.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>

#include "inkpress/protocol.h"

namespace {

constexpr std::size_t kTextBytes = 10 * 1024 * 1024;

// Mostly ASCII prose with the escapes and non-ASCII characters a pasted document carries.
std::string prose_line() {
  const std::string paragraph =
      "The quick brown fox jumps over the lazy dog near the caf\xC3\xA9 \xE2\x80\x94 "
      "\\\"quoted\\\" words, tabs\\tand a line end\\n. Lorem ipsum dolor sit amet, consectetur "
      "adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua. ";
  std::string line = R"({"type":"execute","actions":[{"type":"paste_text","text":")";
  while (line.size() < kTextBytes) line += paragraph;
  line += R"(","wait_before_ms":0}]})";
  return line;
}

// The same size of plain ASCII without escapes.
std::string plain_line() {
  std::string line = R"({"type":"execute","actions":[{"type":"paste_text","text":")";
  for (std::size_t k = 0; line.size() < kTextBytes; ++k) line += static_cast<char>('a' + k % 26);
  line += R"("}]})";
  return line;
}

const std::string& line_for(int which) {
  static const std::string prose = prose_line();
  static const std::string plain = plain_line();
  return which == 0 ? prose : plain;
}

void BM_DecodeRequest(benchmark::State& state) {
  const std::string& line = line_for(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto decoded = inkpress::decode_request(line);
    if (!decoded) state.SkipWithError(decoded.error().c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
  state.SetLabel(state.range(0) == 0 ? "prose" : "plain");
}
BENCHMARK(BM_DecodeRequest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SimdjsonDom(benchmark::State& state) {
  const std::string& line = line_for(static_cast<int>(state.range(0)));
  const simdjson::padded_string padded(line);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    auto document = parser.parse(padded);
    if (document.error()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
  state.SetLabel(state.range(0) == 0 ? "prose" : "plain");
}
BENCHMARK(BM_SimdjsonDom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
