// Clipboard timings against xclip doing the same job, on a real X server:
//   tests/e2e/harness/with-session.sh build/tests/e2e/clipboard/clipboard_bench
// Sizes: 10 bytes and 5 MB of text. It leaves a keeper process serving the last text until
// another client takes the selection or the session ends.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "common/x11/clipboard.h"
#include "peer.h"

namespace {

using namespace clipboard_test;
using common::x11::Clipboard;

Clipboard& clipboard() {
  static Clipboard* instance = [] {
    auto result = Clipboard::instance();
    if (!result) {
      std::cerr << result.error() << "\n";
      std::abort();
    }
    return result.value();
  }();
  return *instance;
}

std::string text_of(std::int64_t size) {
  std::string text;
  while (static_cast<std::int64_t>(text.size()) < size) text += "grüße naïve text ";
  text.resize(static_cast<std::size_t>(size));
  return text;
}

void check(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
}

// Our setter, to ownership confirmed.
void BM_SetText(benchmark::State& state) {
  const std::string text = text_of(state.range(0));
  for (auto _ : state) check(state, !clipboard().set_text(text), "set_text failed");
}

// xclip -i, to its return (it forks its server into the background once it owns).
void BM_XclipSetText(benchmark::State& state) {
  const std::string text = text_of(state.range(0));
  for (auto _ : state) {
    Outcome outcome = run({"xclip", "-i", "-selection", "clipboard"}, text, false);
    check(state, outcome.exited && outcome.status == 0, "xclip -i failed");
  }
}

// xclip -o reading what we own.
void BM_XclipReadsOurs(benchmark::State& state) {
  const std::string text = text_of(state.range(0));
  check(state, !clipboard().set_text(text), "set_text failed");
  for (auto _ : state) {
    Outcome outcome = run({"xclip", "-o", "-selection", "clipboard"});
    check(state, outcome.out == text, "xclip read something else");
  }
}

// xclip -o reading what xclip owns.
void BM_XclipReadsXclip(benchmark::State& state) {
  const std::string text = text_of(state.range(0));
  run({"xclip", "-i", "-selection", "clipboard"}, text, false);
  check(state, eventually([&] {
          auto read = clipboard().reader().read_text();
          return read && read.value() == text;
        }),
        "xclip never owned the text");
  for (auto _ : state) {
    Outcome outcome = run({"xclip", "-o", "-selection", "clipboard"});
    check(state, outcome.out == text, "xclip read something else");
  }
}

// Our reader reading what xclip owns.
void BM_ReadXclipText(benchmark::State& state) {
  const std::string text = text_of(state.range(0));
  run({"xclip", "-i", "-selection", "clipboard"}, text, false);
  for (auto _ : state) {
    auto read = clipboard().reader().read_text();
    check(state, read && read.value() == text, "read_text failed");
  }
}

// Handing what we own to the keeper, to the keeper's confirmation that it owns it.
void BM_PersistOnExit(benchmark::State& state) {
  const std::string text = text_of(state.range(0));
  Clipboard::set_keeper_path(KEEPER_PATH);
  for (auto _ : state) {
    state.PauseTiming();
    check(state, !clipboard().set_text(text), "set_text failed");
    state.ResumeTiming();
    auto error = clipboard().persist_on_exit();
    if (error) state.SkipWithError(error->c_str());
  }
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10)->Arg(5'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_SetText)->Apply(sizes);
BENCHMARK(BM_XclipSetText)->Apply(sizes);
BENCHMARK(BM_XclipReadsOurs)->Apply(sizes);
BENCHMARK(BM_XclipReadsXclip)->Apply(sizes);
BENCHMARK(BM_ReadXclipText)->Apply(sizes);
BENCHMARK(BM_PersistOnExit)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
