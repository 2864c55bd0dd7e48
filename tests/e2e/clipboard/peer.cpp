#include "peer.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <utility>

extern char** environ;

namespace clipboard_test {
namespace {

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

std::vector<char*> pointers(const std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (const auto& s : strings) result.push_back(const_cast<char*>(s.c_str()));
  result.push_back(nullptr);
  return result;
}

pid_t spawn(const std::vector<std::string>& argv, char** env, int in, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  auto args = pointers(argv);
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::optional<int> wait_exit(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(2ms);
  }
}

}  // namespace

Outcome run(const std::vector<std::string>& argv, const std::string& input, bool capture,
            std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  int in[2], out[2] = {-1, -1};
  if (pipe2(in, O_CLOEXEC) != 0) return {};
  if (capture && pipe2(out, O_CLOEXEC) != 0) return {};
  pid_t pid = spawn(argv, environ, in[0], out[1]);
  close(in[0]);
  if (out[1] >= 0) close(out[1]);
  Outcome outcome;
  if (pid < 0) return outcome;
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  if (input.empty()) close(std::exchange(in[1], -1));
  while ((in[1] >= 0 || out[0] >= 0) && Clock::now() < deadline) {
    pollfd fds[2] = {{in[1], POLLOUT, 0}, {out[0], POLLIN, 0}};
    poll(fds, 2, ms_left(deadline));
    if (in[1] >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 || written == input.size()) close(std::exchange(in[1], -1));
    }
    if (out[0] >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[1 << 16];
      ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) {
        close(std::exchange(out[0], -1));
      } else {
        outcome.out.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  if (out[0] >= 0) close(out[0]);
  auto status = wait_exit(pid, deadline);
  if (!status) {
    kill(pid, SIGKILL);
    wait_exit(pid, Clock::now() + 5s);
    return outcome;
  }
  outcome.exited = true;
  outcome.status = *status;
  return outcome;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
  auto envp = pointers(env);
  pid_ = spawn(argv, envp.data(), in[0], out[1]);
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
}

Child::~Child() {
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  if (pid_ > 0 && !wait_exit(pid_, Clock::now())) {
    kill(pid_, SIGKILL);
    wait_exit(pid_, Clock::now() + 5s);
  }
}

std::optional<std::string> Child::read_line(std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  for (;;) {
    auto end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, ms_left(deadline)) <= 0) return std::nullopt;
    char buffer[4096];
    ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    buffered_.append(buffer, static_cast<std::size_t>(n));
  }
}

void Child::write_line(const std::string& line) {
  std::string data = line + "\n";
  if (write(in_, data.data(), data.size()) < 0) {
    // The child is gone; the test sees that when it waits for it.
  }
}

std::optional<int> Child::wait(std::chrono::milliseconds limit) {
  auto status = wait_exit(pid_, Clock::now() + limit);
  if (status) pid_ = -1;
  return status;
}

int count_processes(const std::string& program) {
  int count = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  while (dirent* entry = readdir(proc)) {
    std::string link = std::string("/proc/") + entry->d_name + "/exe";
    char target[4096];
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == program) ++count;
  }
  closedir(proc);
  return count;
}

}  // namespace clipboard_test
