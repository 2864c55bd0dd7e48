// What setting the clipboard costs in the process before the paste key may go down, without a
// display: making the content from the request's text (moved in, nothing converted), and what
// the first requestor then makes the owner do (its TARGETS list and the bytes of a form).
//   build/bench/content_bench
// The X11 round trips of taking the selection are measured on a real server by
// tests/e2e/clipboard/clipboard_bench (BM_SetText).

#include <benchmark/benchmark.h>

#include <string>

#include "common/clipboard/content.h"
#include "common/clipboard/wire_format.h"

namespace {

using common::clipboard::Content;

std::string text_of(std::int64_t size, bool ascii) {
  const std::string unit = ascii ? "plain ascii text "
                                 : "gr\xC3\xBC\xC3\x9F"
                                   "e na\xC3\xAFve text ";
  std::string text;
  text.reserve(static_cast<std::size_t>(size) + unit.size());
  while (static_cast<std::int64_t>(text.size()) < size) text += unit;
  text.resize(static_cast<std::size_t>(size));
  return text;
}

// Up to the point the setter hands the content to the serving thread.
void BM_MakeTextContent(benchmark::State& state) {
  const std::string source = text_of(state.range(0), false);
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = source;  // the request's own string, which the setter moves in
    state.ResumeTiming();
    auto content = Content::text(std::move(text));
    benchmark::DoNotOptimize(content);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// After the key went down: TARGETS (which decides whether STRING fits) and UTF8_STRING.
void BM_FirstRequest(benchmark::State& state) {
  const std::string source = text_of(state.range(0), state.range(1) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    auto content = Content::text(source);
    state.ResumeTiming();
    benchmark::DoNotOptimize(content->forms());
    benchmark::DoNotOptimize(content->bytes("UTF8_STRING"));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// At exit, for the keeper.
void BM_Serialize(benchmark::State& state) {
  auto content = Content::text(text_of(state.range(0), false));
  for (auto _ : state) benchmark::DoNotOptimize(common::clipboard::serialize(*content));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_MakeTextContent)->Arg(10)->Arg(5 << 20);
BENCHMARK(BM_FirstRequest)->Args({5 << 20, 1})->Args({5 << 20, 0});
BENCHMARK(BM_Serialize)->Arg(5 << 20);

}  // namespace

BENCHMARK_MAIN();
