#include "inkpress/main_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

}  // namespace
}  // namespace inkpress
