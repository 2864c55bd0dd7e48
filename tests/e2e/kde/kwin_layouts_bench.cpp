// What asking KWin for its active layout costs, against the KWin of a headless session whose
// keymap has several layouts (on one layout nothing is asked):
//   E2E_BIN_DIR=build/bin E2E_XKB_LAYOUT=us,ru tests/e2e/harness/with-kde-session.sh
//     build/tests/e2e/kde/kwin_layouts_bench
//
//   BM_ActiveLayout  one answer: every key press asks once (a paste presses Control and V)
//   BM_Connect       what making a keyboard device adds: a bus connection of its own, the
//                    subscription to KWin's changes of its list, KWin's name
//   BM_FirstAnswer   a new device's first answer, which also checks KWin's list once
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "common/wayland/connection.h"
#include "common/wayland/kwin_layouts.h"

namespace {

using common::wayland::Keymap;
using common::wayland::KwinLayouts;

const Keymap& seat_keymap() {
  static const std::shared_ptr<Keymap> keymap = [] {
    auto connection = common::wayland::SharedConnection::lease();
    if (!connection) {
      std::cerr << connection.error() << "\n";
      std::abort();
    }
    auto seat = Keymap::for_seat(**connection);
    if (!seat) {
      std::cerr << seat.error() << "\n";
      std::abort();
    }
    return *seat;
  }();
  return *keymap;
}

void BM_ActiveLayout(benchmark::State& state) {
  auto layouts = KwinLayouts::connect();
  for (auto _ : state) {
    auto layout = layouts->active_layout(seat_keymap());
    if (!layout) {
      state.SkipWithError(layout.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(*layout);
  }
}
BENCHMARK(BM_ActiveLayout)->Unit(benchmark::kMicrosecond);

void BM_Connect(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(KwinLayouts::connect());
}
BENCHMARK(BM_Connect)->Unit(benchmark::kMicrosecond);

void BM_FirstAnswer(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto layouts = KwinLayouts::connect();
    state.ResumeTiming();
    auto layout = layouts->active_layout(seat_keymap());
    if (!layout) {
      state.SkipWithError(layout.error().c_str());
      return;
    }
    state.PauseTiming();
    layouts.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
