// Round trip of a ping through the real program over pipes: write one request line, wait for
// its answer line. Reports the median and the 99th percentile over 10,000 pings.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr int kPings = 10'000;

class Program {
 public:
  Program() {
    int in_pipe[2];
    int out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]})
      posix_spawn_file_actions_addclose(&actions, fd);
    char* argv[] = {const_cast<char*>(INKPRESS_PATH), nullptr};
    if (posix_spawn(&pid_, INKPRESS_PATH, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_program_ = in_pipe[1];
    from_program_ = out_pipe[0];
  }
  ~Program() {
    close(to_program_);
    close(from_program_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ > 0; }

  bool ping() {
    constexpr std::string_view request = "{\"type\":\"ping\"}\n";
    if (write(to_program_, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
      return false;
    char buffer[64];
    for (;;) {
      const ssize_t n = read(from_program_, buffer, sizeof buffer);
      if (n <= 0) return false;
      if (buffer[n - 1] == '\n') return true;
    }
  }

 private:
  pid_t pid_ = -1;
  int to_program_ = -1;
  int from_program_ = -1;
};

double percentile(std::vector<double> samples, double p) {
  std::sort(samples.begin(), samples.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[index];
}

void BM_PingRoundTrip(benchmark::State& state) {
  Program program;
  if (!program.started()) {
    state.SkipWithError("cannot start " INKPRESS_PATH);
    return;
  }
  std::vector<double> micros;
  micros.reserve(kPings);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!program.ping()) {
      state.SkipWithError("no answer");
      break;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    micros.push_back(took.count() * 1e6);
  }
  if (micros.empty()) return;
  state.counters["p50_us"] = percentile(micros, 0.50);
  state.counters["p99_us"] = percentile(micros, 0.99);
  state.counters["max_us"] = *std::max_element(micros.begin(), micros.end());
}
BENCHMARK(BM_PingRoundTrip)->Iterations(kPings)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
