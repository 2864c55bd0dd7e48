#include "textwin_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace e2e {
namespace {

std::vector<char*> as_argv(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads the child's standard output until a line "ready" arrives or the deadline passes.
bool wait_for_ready(int fd, std::chrono::milliseconds deadline, std::string& error) {
  auto until = std::chrono::steady_clock::now() + deadline;
  std::string seen;
  while (seen.find("ready\n") == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      error = "the text window did not report ready in time";
      return false;
    }
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      error = "the text window ended before it was ready";
      return false;
    }
    seen.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

}  // namespace

TextWindow::TextWindow(const Options& options, std::chrono::milliseconds deadline) {
  const char* program = std::getenv("E2E_TEXTWIN");
  if (program == nullptr) {
    error_ = "E2E_TEXTWIN is not set";
    return;
  }
  std::vector<std::string> arguments{program};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  environment.insert(environment.end(), options.extra_environment.begin(),
                     options.extra_environment.end());

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    error_ = "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  auto argv = as_argv(arguments);
  auto envp = as_argv(environment);
  int spawned = posix_spawn(&pid_, program, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  stdout_fd_ = pipe_fds[0];
  if (spawned != 0) {
    pid_ = -1;
    error_ = std::string("cannot start the text window: ") + std::strerror(spawned);
    return;
  }
  ready_ = wait_for_ready(stdout_fd_, deadline, error_);
}

TextWindow::~TextWindow() {
  if (pid_ > 0) {
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (stdout_fd_ >= 0) close(stdout_fd_);
}

ChildProcess::ChildProcess(std::vector<std::string> command) {
  auto argv = as_argv(command);
  if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

void TextWindow::suspend() const {
  kill(pid_, SIGSTOP);
}
void TextWindow::resume() const {
  kill(pid_, SIGCONT);
}

}  // namespace e2e
