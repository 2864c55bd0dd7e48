// The command line and everything printed on standard output.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quillpick/command_line.h"
#include "quillpick/json_writer.h"
#include "quillpick/responses.h"
#include "support/fake_platform.h"

extern char** environ;

namespace quillpick {
namespace {

using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::HasSubstr;
using testing::logged;
using ::testing::Not;

struct Finished {
  std::string out;
  int status = -1;
};

// Runs the built program with `args`, standard input from /dev/null and no display, so the
// result does not depend on the desktop the tests run in.
Finished runProgram(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> argv;
  std::string program = QUILLPICK_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  char path_env[] = "PATH=/usr/bin:/bin";
  char* env[] = {path_env, nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  Finished finished;
  if (rc != 0) {
    close(pipe_fds[0]);
    return finished;
  }
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) finished.out.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return finished;
}

TEST(Program, DispatchesTheFirstArgumentOnly) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  const std::string usage =
      "{\"success\":false,\"error\":\"Usage: quillpick "
      "<check-accessibility|request-accessibility|get-selection>\"}\n";
  const std::vector<Case> cases = {
      {{}, usage, 1},
      {{"Get-Selection"}, "{\"success\":false,\"error\":\"Unknown command: Get-Selection\"}\n", 1},
      {{""}, "{\"success\":false,\"error\":\"Unknown command: \"}\n", 1},
      {{"a/b \"c\""}, "{\"success\":false,\"error\":\"Unknown command: a\\/b \\\"c\\\"\"}\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    const Finished f = runProgram(c.args);
    EXPECT_EQ(f.out, c.out);
    EXPECT_EQ(f.status, c.status);
  }
}

TEST(Program, RecognisedCommandsExitZeroWhateverTheyAnswer) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"get-selection", "extra", "check-accessibility"},
        std::vector<std::string>{"check-accessibility", "--verbose"}}) {
    SCOPED_TRACE(args[0]);
    const Finished f = runProgram(args);
    EXPECT_EQ(f.status, 0);
    EXPECT_THAT(f.out, Not(HasSubstr("Unknown command")));
    EXPECT_THAT(f.out, ::testing::StartsWith("{\"success\":"));
    EXPECT_EQ(std::count(f.out.begin(), f.out.end(), '\n'), 1);
  }
}

// In-process, with the test double: the platform is made only for a recognised command.
TEST(CommandLine, PermissionCommandsAnswerAndLog) {
  struct Case {
    const char* command;
    bool trusted;
    std::string out;
    std::vector<std::string> log;
    int prompts;
  };
  const std::vector<Case> cases = {
      {"check-accessibility",
       false,
       "{\"success\":true,\"granted\":false}\n",
       {logged("check-accessibility: false")},
       0},
      {"check-accessibility",
       true,
       "{\"success\":true,\"granted\":true}\n",
       {logged("check-accessibility: true")},
       0},
      {"request-accessibility",
       false,
       "{\"success\":true,\"granted\":false}\n",
       {logged("request-accessibility"), logged("AXIsProcessTrustedWithOptions: false")},
       1},
      {"request-accessibility",
       true,
       "{\"success\":true,\"granted\":true}\n",
       {logged("request-accessibility"), logged("AXIsProcessTrustedWithOptions: true")},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.trusted ? " trusted" : " untrusted"));
    FakePlatform p;
    p.set_trusted(c.trusted);
    testing::CapturedOutput out;
    const char* argv[] = {"quillpick", c.command};
    EXPECT_EQ(runCommandLine(
                  2, argv, [&] { return testing::borrow(p); }, out.stream()),
              0);
    EXPECT_EQ(out.text(), c.out);
    EXPECT_EQ(p.log_lines(), c.log);
    EXPECT_EQ(p.prompts(), c.prompts);
  }
}

TEST(CommandLine, ErrorsMakeNoPlatform) {
  for (int argc : {1, 2}) {
    int made = 0;
    testing::CapturedOutput out;
    const char* argv[] = {"quillpick", "nope", nullptr};
    EXPECT_EQ(runCommandLine(
                  argc, argv,
                  [&]() -> std::unique_ptr<Platform> {
                    ++made;
                    return std::make_unique<FakePlatform>();
                  },
                  out.stream()),
              1);
    EXPECT_EQ(made, 0);
  }
}

TEST(ResponseEncoding, CompactAbsentMembersLeftOutSlashesEscaped) {
  struct Case {
    const char* name;
    SuccessResponse response;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"nothing but the method", {.method = "cgevent"}, R"({"success":true,"method":"cgevent"})"},
      {"all members in order",
       {.text = "t", .method = "cgevent", .html = "<a href=\"x/y\">", .file_paths = {{"/a", "b"}}},
       R"({"success":true,"text":"t","method":"cgevent","html":"<a href=\"x\/y\">",)"
       R"("file_paths":["\/a","b"]})"},
      {"empty list is still written",
       {.method = "m", .file_paths = std::vector<std::string>{}},
       R"({"success":true,"method":"m","file_paths":[]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encodeResponse(c.response), c.json);
  }
  EXPECT_EQ(encodeResponse(ErrorResponse{.error = "x"}), R"({"success":false,"error":"x"})");
}

TEST(ResponseEncoding, StringsStayUtf8WithControlsEscapedAndBadBytesReplaced) {
  struct Case {
    const char* name;
    std::string in;
    std::string literal;
  };
  const std::vector<Case> cases = {
      {"utf-8 unescaped", "caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\xA8",
       "\"caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\xA8\""},
      {"json escapes", "\"\\/\b\f\n\r\t", R"("\"\\\/\b\f\n\r\t")"},
      {"other controls and NUL", std::string("\x01\x1F\0\x7F", 4), "\"\\u0001\\u001f\\u0000\x7F\""},
      {"invalid bytes", "a\xFF\xC3(\xED\xA0\x80z",
       "\"a\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz\""},
      {"truncated sequence at the end", "\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    appendJsonString(out, c.in);
    EXPECT_EQ(out, c.literal);
  }
}

TEST(ResponseOutput, EachResponseIsOneFlushedLine) {
  testing::CapturedOutput out;
  outputSuccess(out.stream(), std::nullopt, "cgevent", std::nullopt,
                std::vector<std::string>{"/p"});
  outputError(out.stream(), "100% sure");
  EXPECT_EQ(out.text(),
            "{\"success\":true,\"method\":\"cgevent\",\"file_paths\":[\"\\/p\"]}\n"
            "{\"success\":false,\"error\":\"100% sure\"}\n");
}

}  // namespace
}  // namespace quillpick
