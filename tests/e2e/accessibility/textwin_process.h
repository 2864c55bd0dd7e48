#pragma once
// Starts the end-to-end text window (E2E_TEXTWIN) as a child process and waits, with a
// deadline, until it reports itself mapped and focused. The window is closed on destruction.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class TextWindow {
 public:
  struct Options {
    std::vector<std::string> arguments;          // e.g. {"--text", "abc", "--select", "0:2"}
    std::vector<std::string> extra_environment;  // e.g. {"NO_AT_BRIDGE=1"}
  };
  // Check ready() afterwards; error() says why it is not.
  explicit TextWindow(const Options& options,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20));
  ~TextWindow();
  TextWindow(const TextWindow&) = delete;
  TextWindow& operator=(const TextWindow&) = delete;

  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }
  // Stops or resumes the process (a stopped one stands for a hung application).
  void suspend() const;
  void resume() const;

 private:
  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  bool ready_ = false;
  std::string error_;
};

// Any other program (found on PATH), for applications other than the text window. Ended on
// destruction.
class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> command);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Polls `condition` until it holds or `deadline` passes; returns its last answer.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(20),
                std::chrono::milliseconds interval = std::chrono::milliseconds(50)) {
  auto until = std::chrono::steady_clock::now() + deadline;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace e2e
