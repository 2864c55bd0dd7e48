// Cost of running a request beyond its fixed pauses. On the test double every pause is virtual
// and takes no real time, so the measured real time is the overhead itself: validation, log
// lines, progress answers and the synthesizer calls.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "inkpress/protocol.h"
#include "inkpress/sequence.h"
#include "support/fake_platform.h"

namespace {

using inkpress::SequenceAction;

// Answers and log lines go either to memory streams (our own cost only) or to /dev/null (each
// flushed line costs a write system call, as it does on the real pipes).
class SinkStreams {
 public:
  explicit SinkStreams(bool to_dev_null) {
    if (to_dev_null) {
      answers_ = std::fopen("/dev/null", "w");
      diagnostics_ = std::fopen("/dev/null", "w");
    } else {
      answers_ = open_memstream(&answers_buffer_, &answers_size_);
      diagnostics_ = open_memstream(&diagnostics_buffer_, &diagnostics_size_);
    }
    inkpress::set_streams(answers_, diagnostics_);
  }
  ~SinkStreams() {
    inkpress::set_streams(nullptr, nullptr);
    std::fclose(answers_);
    std::fclose(diagnostics_);
    std::free(answers_buffer_);
    std::free(diagnostics_buffer_);
  }
  // Keeps memory streams from growing across iterations.
  void rewind() {
    std::rewind(answers_);
    std::rewind(diagnostics_);
  }

 private:
  std::FILE* answers_ = nullptr;
  std::FILE* diagnostics_ = nullptr;
  char* answers_buffer_ = nullptr;
  char* diagnostics_buffer_ = nullptr;
  std::size_t answers_size_ = 0;
  std::size_t diagnostics_size_ = 0;
};

// state.range(0): 0 = memory streams, 1 = /dev/null.
void run_request(benchmark::State& state, const std::vector<SequenceAction>& actions) {
  SinkStreams streams(state.range(0) == 1);
  for (auto _ : state) {
    inkpress::testing::FakePlatform platform;
    auto error = inkpress::execute_sequence(actions, platform);
    if (error) state.SkipWithError(error->c_str());
    benchmark::DoNotOptimize(error);
    streams.rewind();
  }
  // Seconds per action (shown as e.g. "3.2us"), progress answers and log lines included.
  state.counters["per_action"] = benchmark::Counter(
      static_cast<double>(actions.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ZeroWaits(benchmark::State& state) {
  run_request(state, std::vector<SequenceAction>(1000, inkpress::Wait{0}));
}
BENCHMARK(BM_ZeroWaits)->ArgName("dev_null")->Arg(0)->Arg(1)->UseRealTime();

void BM_KeyPresses(benchmark::State& state) {
  run_request(state, std::vector<SequenceAction>(100, inkpress::KeyPress{"a", {}, 0}));
}
BENCHMARK(BM_KeyPresses)->ArgName("dev_null")->Arg(0)->Arg(1)->UseRealTime();

void BM_KeyPressesWithModifier(benchmark::State& state) {
  run_request(state, std::vector<SequenceAction>(100, inkpress::KeyPress{"v", {"cmd"}, 0}));
}
BENCHMARK(BM_KeyPressesWithModifier)->ArgName("dev_null")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
