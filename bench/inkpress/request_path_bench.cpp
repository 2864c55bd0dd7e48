// The in-process path of a large paste_text request up to its clipboard write: reading the line,
// checking it is text, decoding it and running the action until the text reaches the clipboard.
// Nothing of that may stand between the request and the paste key beyond what the text needs.
//
//   BM_LineToClipboardWrite   the whole path, from the request line in a file to set_text
//   BM_ActionToClipboardWrite the part the log shows between "Executing action" and
//                             "paste_text: setting clipboard" (wait_before_ms 0)
//
// The platform here does nothing but note the time of the clipboard write, so the figures are
// ours alone; answers and log lines go to /dev/null-like sinks.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "inkpress/main_loop.h"
#include "inkpress/protocol.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr std::size_t kTextBytes = 5 * 1000 * 1000;

// Mostly ASCII prose with escapes and non-ASCII characters, as a pasted document has.
std::string request_line() {
  const std::string paragraph =
      "The quick brown fox jumps over the lazy dog near the caf\xC3\xA9 \xE2\x80\x94 "
      "\\\"quoted\\\" words, tabs\\tand a line end\\n. Lorem ipsum dolor sit amet, consectetur "
      "adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua. ";
  std::string line = R"({"type":"execute","actions":[{"type":"paste_text","text":")";
  while (line.size() < kTextBytes) line += paragraph;
  line += "\",\"wait_before_ms\":0}]}\n";
  return line;
}

// Times noted by the run under way.
struct Marks {
  std::optional<Steady::time_point> action_logged;
  std::optional<Steady::time_point> clipboard_logged;
  std::optional<Steady::time_point> clipboard_written;
};
Marks marks;

// The diagnostic stream: notes when the two log lines of interest are written, keeps nothing.
ssize_t note_log_write(void*, const char* data, std::size_t size) {
  const std::string_view text(data, size);
  if (text.find("] Executing action 0") != std::string_view::npos) {
    marks.action_logged = Steady::now();
  } else if (text.find("paste_text: setting clipboard") != std::string_view::npos) {
    marks.clipboard_logged = Steady::now();
  }
  return static_cast<ssize_t>(size);
}

ssize_t discard_write(void*, const char*, std::size_t size) {
  return static_cast<ssize_t>(size);
}

class NullClock final : public inkpress::Clock {
 public:
  void sleep(std::chrono::microseconds) override {}
  std::chrono::system_clock::time_point now() override { return {}; }
};

class TimingClipboard final : public inkpress::Clipboard {
 public:
  inkpress::Result<std::string> get_text() override { return inkpress::fail("empty"); }
  inkpress::Result<inkpress::Snapshot> get_snapshot() override { return inkpress::fail("empty"); }
  inkpress::MaybeError set_snapshot(const inkpress::Snapshot&, inkpress::WriteOptions) override {
    return std::nullopt;
  }
  inkpress::MaybeError set_text(inkpress::SharedText text, inkpress::WriteOptions) override {
    marks.clipboard_written = Steady::now();
    benchmark::DoNotOptimize(text->data());
    return std::nullopt;
  }
  inkpress::MaybeError set_html(std::string_view, std::string_view,
                                inkpress::WriteOptions) override {
    return std::nullopt;
  }
  inkpress::MaybeError set_image(const inkpress::RgbaImage&, inkpress::WriteOptions) override {
    return std::nullopt;
  }
};

class NullSynthesizer final : public inkpress::KeyboardSynthesizer {
 public:
  inkpress::MaybeError press(const inkpress::Key&) override { return std::nullopt; }
  inkpress::MaybeError release(const inkpress::Key&) override { return std::nullopt; }
  inkpress::MaybeError click(const inkpress::Key&) override { return std::nullopt; }
};

class TimingPlatform final : public inkpress::Platform {
 public:
  inkpress::Result<std::unique_ptr<inkpress::Clipboard>> open_clipboard() override {
    return std::unique_ptr<inkpress::Clipboard>(new TimingClipboard);
  }
  inkpress::Result<std::unique_ptr<inkpress::KeyboardSynthesizer>> create_synthesizer() override {
    return std::unique_ptr<inkpress::KeyboardSynthesizer>(new NullSynthesizer);
  }
  inkpress::Clock& clock() override { return clock_; }

 private:
  NullClock clock_;
};

class Sinks {
 public:
  Sinks() {
    answers_ = fopencookie(nullptr, "w", {nullptr, discard_write, nullptr, nullptr});
    diagnostics_ = fopencookie(nullptr, "w", {nullptr, note_log_write, nullptr, nullptr});
    inkpress::set_streams(answers_, diagnostics_);
  }
  ~Sinks() {
    inkpress::set_streams(nullptr, nullptr);
    std::fclose(answers_);
    std::fclose(diagnostics_);
  }

 private:
  std::FILE* answers_;
  std::FILE* diagnostics_;
};

void BM_LineToClipboardWrite(benchmark::State& state) {
  const std::string line = request_line();
  const int fd = memfd_create("request", MFD_CLOEXEC);
  if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    state.SkipWithError("memfd");
    return;
  }
  Sinks sinks;
  TimingPlatform platform;
  for (auto _ : state) {
    lseek(fd, 0, SEEK_SET);
    std::FILE* in = fdopen(dup(fd), "r");
    marks = {};
    const auto start = Steady::now();
    inkpress::run_main_loop(in, platform);
    std::fclose(in);
    if (!marks.clipboard_written) {
      state.SkipWithError("no clipboard write");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(*marks.clipboard_written - start).count());
  }
  close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_LineToClipboardWrite)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ActionToClipboardWrite(benchmark::State& state) {
  std::string line = request_line();
  line.pop_back();  // the line end
  Sinks sinks;
  TimingPlatform platform;
  for (auto _ : state) {
    marks = {};
    inkpress::handle_request_line(line, platform);
    if (!marks.action_logged || !marks.clipboard_logged) {
      state.SkipWithError("log lines not seen");
      break;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(*marks.clipboard_logged - *marks.action_logged).count());
  }
}
BENCHMARK(BM_ActionToClipboardWrite)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
