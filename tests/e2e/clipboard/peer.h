#pragma once
// Test plumbing: child processes started with argument vectors, waits with deadlines.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace clipboard_test {

using namespace std::chrono_literals;

struct Outcome {
  bool exited = false;  // false: killed at the deadline
  int status = -1;      // exit status when exited
  std::string out;      // standard output, when captured
};

// Runs argv to its end, feeding `input` on standard input. Standard output is captured only
// when asked: a program that leaves a background process behind (xclip -i) would otherwise
// keep the pipe open.
Outcome run(const std::vector<std::string>& argv, const std::string& input = {},
            bool capture = true, std::chrono::milliseconds limit = 20s);

// Polls `condition` until it holds or `limit` passes; whether it held.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s);

// A child process we talk to line by line.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env);
  ~Child();
  std::optional<std::string> read_line(std::chrono::milliseconds limit = 5s);
  void write_line(const std::string& line);
  std::optional<int> wait(std::chrono::milliseconds limit = 5s);

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffered_;
};

// Processes running `program` (an absolute path).
int count_processes(const std::string& program);

}  // namespace clipboard_test
