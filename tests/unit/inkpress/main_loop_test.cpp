#include "inkpress/main_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "inkpress/protocol.h"
#include "support/fake_platform.h"

extern char** environ;

namespace inkpress {
namespace {

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no line feed>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

const std::string kPong = R"({"type":"pong"})";
const std::string kDoneOk = R"({"type":"done","success":true,"error":null})";

// Runs the loop in-process on the test double, with answers and diagnostics captured.
class MainLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = open_memstream(&out_buffer_, &out_size_);
    err_ = open_memstream(&err_buffer_, &err_size_);
    set_streams(out_, err_);
    set_log_clock(&platform_.virtual_clock());
  }
  void TearDown() override {
    set_streams(nullptr, nullptr);
    set_log_clock(nullptr);
    std::fclose(out_);
    std::fclose(err_);
    std::free(out_buffer_);
    std::free(err_buffer_);
  }

  int run(const std::string& input) {
    std::FILE* in = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    const int status = run_main_loop(in, platform_);
    std::fclose(in);
    return status;
  }
  std::vector<std::string> answers() {
    std::fflush(out_);
    return split_lines(std::string(out_buffer_, out_size_));
  }
  std::string diagnostics() {
    std::fflush(err_);
    return std::string(err_buffer_, err_size_);
  }

  testing::FakePlatform platform_;

 private:
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
  char* out_buffer_ = nullptr;
  char* err_buffer_ = nullptr;
  std::size_t out_size_ = 0;
  std::size_t err_size_ = 0;
};

TEST_F(MainLoop, LineEndsEmptyLinesAndLastLineWithoutLineFeed) {
  const int status =
      run("{\"type\":\"ping\"}\r\n"  // CR LF
          "\n"                       // empty: no answer
          "\r\n"                     // empty once its line end is removed
          "   \n"                    // not empty: decoded, and fails
          "[\"ping\"]");             // last line without line feed
  EXPECT_EQ(status, 0);
  EXPECT_EQ(
      answers(),
      (std::vector<std::string>{
          kPong,
          R"({"type":"done","success":false,"error":"Parse error: EOF while parsing a value at line 1 column 3"})",
          kPong}));
  EXPECT_EQ(diagnostics(), "");  // pings log nothing
}

TEST_F(MainLoop, ParseErrorCarriesTheDecoderTextEscaped) {
  run("{\"type\":\"a\\\"b\\u0001\"}\n");
  EXPECT_EQ(
      answers(),
      (std::vector<std::string>{
          R"({"type":"done","success":false,"error":"Parse error: unknown variant `a\"b\u0001`, expected one of )"
          R"(`execute`, `ping`, `test_accessibility` at line 1 column 20"})"}));
}

TEST_F(MainLoop, LineThatIsNotUtf8EndsTheLoopSilently) {
  for (const std::string bad : {"\xFF", "\xC0\x80", "\xED\xA0\x80", "\"\xE2\x82\""}) {
    SCOPED_TRACE(::testing::PrintToString(bad));
    TearDown();
    SetUp();
    EXPECT_EQ(run("{\"type\":\"ping\"}\n{\"type\":\"ping\"," + bad + "}\n{\"type\":\"ping\"}\n"),
              0);
    EXPECT_EQ(answers(), std::vector<std::string>{kPong});
  }
}

TEST_F(MainLoop, AnswersInRequestOrder) {
  platform_.inject_failure("create_synthesizer", "no event source", 1);
  run("{\"type\":\"execute\",\"actions\":[]}\n"
      "{\"type\":\"ping\"}\n"
      "{\"type\":\"execute\",\"actions\":[]}\n"
      "{\"type\":\"ping\"}\n");
  EXPECT_EQ(answers(), (std::vector<std::string>{
                           R"({"type":"done","success":false,"error":"no event source"})", kPong,
                           kDoneOk, kPong}));
}

TEST_F(MainLoop, AccessibilityTestOnlyCreatesTheSynthesizer) {
  run("{\"type\":\"test_accessibility\"}\n");
  EXPECT_EQ(answers(), std::vector<std::string>{kDoneOk});
  EXPECT_EQ(diagnostics(),
            "[12:00:00.000] [inkpress] Testing accessibility permission...\n"
            "[12:00:00.000] [inkpress] Keyboard synthesizer created successfully - accessibility "
            "likely granted\n");
  EXPECT_TRUE(platform_.event_names().empty());
  EXPECT_TRUE(platform_.held_keys().empty());
}

TEST_F(MainLoop, AccessibilityTestReportsCreationFailure) {
  platform_.inject_failure("create_synthesizer", "no event source");
  run("{\"type\":\"test_accessibility\"}\n{\"type\":\"ping\"}\n");
  EXPECT_EQ(
      answers(),
      (std::vector<std::string>{
          R"({"type":"done","success":false,"error":"Accessibility not granted: no event source"})",
          kPong}));
  EXPECT_EQ(diagnostics(),
            "[12:00:00.000] [inkpress] Testing accessibility permission...\n"
            "[12:00:00.000] [inkpress] Keyboard synthesizer creation failed: no event source - "
            "accessibility NOT "
            "granted\n");
}

// A restore still due when the loop ends is carried out then, not lost with the process; a stop
// ends the running request with an error naming the signal, and no later line is read.
TEST_F(MainLoop, EndsByCarryingOutTheRestoreStillDue) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> stop_after_ms;
    std::string input;
    std::vector<std::string> answers;
    std::uint64_t restored_after_ms;
  };
  const Case cases[] = {
      {"end of input",
       std::nullopt,
       R"({"type":"execute","actions":[{"type":"paste_text","text":"pasted"}]})"
       "\n",
       {R"({"type":"progress","completed":0,"total":1})", kDoneOk},
       324},
      {"stop during a wait",
       1000,
       R"({"type":"execute","actions":[{"type":"paste_text","text":"pasted"},["wait",5000]]})"
       "\n{\"type\":\"ping\"}\n",
       {R"({"type":"progress","completed":0,"total":2})",
        R"({"type":"done","success":false,"error":"Stopped by SIGTERM"})"},
       1000},
  };
  testing::VirtualClock& clock = platform_.virtual_clock();
  clock.control_background_threads();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    platform_.set_clipboard({"original", std::nullopt, std::nullopt});
    const std::uint64_t start = clock.elapsed_ms();
    {
      std::optional<testing::StopAt> stop;
      if (c.stop_after_ms) stop.emplace(clock, start + *c.stop_after_ms);
      EXPECT_EQ(run(c.input), 0);
    }
    EXPECT_EQ(answers(), c.answers);
    EXPECT_EQ(platform_.clipboard().text, "original");
    EXPECT_EQ(platform_.events().back().what, "set_text 8");
    EXPECT_EQ(platform_.events().back().at_ms, start + c.restored_after_ms);
    // The restore thread, asleep, finds nothing left to do.
    ASSERT_TRUE(clock.wait_for_background_sleepers(1));
    const std::size_t events = platform_.events().size();
    EXPECT_TRUE(clock.advance_ms(2000));
    EXPECT_EQ(platform_.events().size(), events);
  }
}

// ---------------------------------------------------------------------------------------------
// The real program over pipes.

struct ProcessResult {
  std::string out;
  int status = -1;
  long max_rss_kb = 0;
};

// Starts the program, feeds it `input` from another thread, and collects its answers. With
// close_answers the program's standard output is a pipe nobody reads.
ProcessResult run_program(const std::string& input, bool close_answers = false) {
  int in_pipe[2];
  int out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) ADD_FAILURE() << "pipe";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  char* argv[] = {const_cast<char*>(INKPRESS_PATH), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, INKPRESS_PATH, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in_pipe[0]);
  close(out_pipe[1]);
  ProcessResult result;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << INKPRESS_PATH;
    close(in_pipe[1]);
    close(out_pipe[0]);
    return result;
  }
  if (close_answers) close(out_pipe[0]);
  std::thread writer([&] {
    std::size_t written = 0;
    while (written < input.size()) {
      const ssize_t n = write(in_pipe[1], input.data() + written, input.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    close(in_pipe[1]);
  });
  if (!close_answers) {
    char buffer[65536];
    ssize_t n;
    while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0)
      result.out.append(buffer, static_cast<std::size_t>(n));
    close(out_pipe[0]);
  }
  writer.join();
  struct rusage usage {};
  wait4(pid, &result.status, 0, &usage);
  result.max_rss_kb = usage.ru_maxrss;
  return result;
}

bool exited_with_zero(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Program, StopsReadingAtALineThatIsNotUtf8) {
  const ProcessResult result = run_program("{\"type\":\"ping\"}\n\xFF\n{\"type\":\"ping\"}\n");
  EXPECT_EQ(result.out, kPong + "\n");
  EXPECT_TRUE(exited_with_zero(result.status)) << result.status;
}

TEST(Program, SurvivesAHostThatStoppedReadingAnswers) {
  const ProcessResult result =
      run_program("{\"type\":\"ping\"}\n{\"type\":\"ping\"}\n", /*close_answers=*/true);
  EXPECT_TRUE(exited_with_zero(result.status)) << "status " << result.status;
}

TEST(Program, HugeLineIsAnsweredWithinBoundedMemory) {
  constexpr std::size_t kTextSize = 100'000'000;
  std::string line = R"({"type":"execute","actions":[{"type":"paste_text","text":")";
  line.append(kTextSize, 'a');
  line += "\"}]";  // the request is never closed
  const std::size_t column = line.size();
  const ProcessResult result = run_program(line + "\n{\"type\":\"ping\"}");
  EXPECT_EQ(
      result.out,
      R"({"type":"done","success":false,"error":"Parse error: EOF while parsing an object at line 1 column )" +
          std::to_string(column) + "\"}\n" + kPong + "\n");
  EXPECT_TRUE(exited_with_zero(result.status));
  // The line itself, its reading buffer's growth, and headroom for a sanitizer's bookkeeping.
  EXPECT_LT(result.max_rss_kb, static_cast<long>(6 * kTextSize / 1024));
}

// The program started for a conversation: requests written and answers read one at a time.
class Conversation {
 public:
  // address_space_mb > 0 limits the program's address space (RLIMIT_AS).
  explicit Conversation(std::size_t address_space_mb = 0) {
    int in_pipe[2];
    int out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      if (address_space_mb > 0) {
        const rlim_t bytes = static_cast<rlim_t>(address_space_mb) << 20;
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
      }
      dup2(in_pipe[0], 0);
      dup2(out_pipe[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      char* argv[] = {const_cast<char*>(INKPRESS_PATH), nullptr};
      execv(INKPRESS_PATH, argv);
      _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    in_ = in_pipe[1];
    out_ = out_pipe[0];
  }
  ~Conversation() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }

  bool write(const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = ::write(in_, text.data() + written, text.size() - written);
      if (n <= 0) return false;
      written += static_cast<std::size_t>(n);
    }
    return true;
  }
  void close_input() {
    close(in_);
    in_ = -1;
  }

  // The next answer line, or nothing when none came within `limit`.
  std::optional<std::string> answer(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto feed = buffered_.find('\n');
      if (feed != std::string::npos) {
        std::string line = buffered_.substr(0, feed);
        buffered_.erase(0, feed + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd fd{out_, POLLIN, 0};
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
        return std::nullopt;
      }
      char chunk[4096];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffered_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The exit status once the program ended within `limit`.
  std::optional<int> exit_status(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!status_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
  }

  // Resident memory now, from /proc.
  long resident_kb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffered_;
  std::optional<int> status_;
};

std::string paste_request(std::size_t text_size) {
  std::string line = R"({"type":"execute","actions":[{"type":"paste_text","text":")";
  line.append(text_size, 'a');
  line += "\",\"wait_before_ms\":0}]}\n";
  return line;
}

const std::string kPing = "{\"type\":\"ping\"}\n";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(Program, GivesALargeLineBufferBackAfterItsRequest) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer holds freed memory in quarantine";
  Conversation program;
  ASSERT_TRUE(program.write(paste_request(100'000'000)));
  ASSERT_TRUE(program.answer());  // whatever the display says; the line has been handled
  ASSERT_TRUE(program.write(kPing));
  ASSERT_EQ(program.answer(), kPong);
  EXPECT_LT(program.resident_kb(), 40'000);
  program.close_input();
  EXPECT_EQ(program.exit_status(), 0);
}

TEST(Program, RequestThatRunsOutOfMemoryFailsAloneAndTheProcessGoesOn) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer reserves more than the limit allows";
  struct Case {
    const char* name;
    std::size_t text_size;
  };
  // The first line does not even fit while it is read; the second fits, its decoded text not.
  const Case cases[] = {{"line too large to read", 200'000'000},
                        {"text too large to decode", 120'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Conversation program(/*address_space_mb=*/256);
    std::thread writer([&] { program.write(paste_request(c.text_size) + kPing); });
    EXPECT_EQ(program.answer(), R"({"type":"done","success":false,"error":"out of memory"})");
    EXPECT_EQ(program.answer(), kPong);
    writer.join();
    program.close_input();
    EXPECT_EQ(program.exit_status(), 0);
  }
}

// Signals during a request are covered end to end, where requests can run.
TEST(Program, TerminationSignalsEndTheProgramWithStatusZero) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    Conversation program;
    ASSERT_TRUE(program.write(kPing));
    ASSERT_EQ(program.answer(), kPong);
    kill(program.pid(), signal_number);
    EXPECT_EQ(program.exit_status(), 0);
  }
}

}  // namespace
}  // namespace inkpress
