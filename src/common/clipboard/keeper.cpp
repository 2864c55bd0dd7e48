#include "common/clipboard/keeper.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "common/clipboard/wire_format.h"
#include "common/deadline.h"
#include "common/process.h"
#include "common/unique_fd.h"

extern char** environ;

namespace common::clipboard {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Normally a few tens of milliseconds; the limit only bounds a keeper that hangs, and leaves
// room for a loaded machine to start a process and pass it megabytes. Large content gets more:
// the keeper has to read it and build its own copy before it can take the clipboard, so the
// limit grows with the size (hundreds of megabytes take many seconds on a busy machine).
constexpr auto kHandoverTimeout = std::chrono::milliseconds(1500);
constexpr std::size_t kHandoverBytesPerSecond = std::size_t{8} << 20;

std::chrono::milliseconds handover_limit(std::size_t payload_size) {
  return kHandoverTimeout +
         std::chrono::milliseconds(payload_size * 1000 / kHandoverBytesPerSecond);
}

std::string system_error(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

bool write_all(int fd, const std::string& payload) {
  std::size_t written = 0;
  while (written < payload.size()) {
    const ssize_t n = write(fd, payload.data() + written, payload.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// The keeper's one-byte answer once it has decided; false at EOF or the deadline.
bool receive_answer(int fd, char& answer, SteadyClock::time_point deadline) {
  for (;;) {
    const int left = milliseconds_left(deadline);
    if (left <= 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, left) <= 0) continue;
    ssize_t n = recv(fd, &answer, 1, 0);
    if (n == 1) return true;
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) return false;
  }
}

// The keeper detaches by forking once it has read its input; reap the parent it leaves.
void reap(pid_t pid, SteadyClock::time_point deadline) {
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (SteadyClock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup(int input_fd, int answer_fd) {
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, answer_fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Nothing else leaks in: a pipe the host reads to its end must not be held open by us.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGCHLD}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

std::vector<std::string> keeper_candidates() {
  std::vector<std::string> candidates;
  const std::string program(kKeeperProgram);
  const std::string directory = executable_directory();
  if (!directory.empty()) {
    candidates.push_back(directory + program);
    candidates.push_back(directory + "../libexec/" + program);
  }
#ifdef CLIPBOARD_KEEPER_INSTALLED_PATH
  candidates.emplace_back(CLIPBOARD_KEEPER_INSTALLED_PATH);
#endif
  return candidates;
}

std::optional<std::string> find_keeper() {
  for (std::string& candidate : keeper_candidates()) {
    if (access(candidate.c_str(), X_OK) == 0) return std::move(candidate);
  }
  return std::nullopt;
}

MaybeError hand_to_keeper(const std::string& keeper_path, const std::vector<std::string>& arguments,
                          const std::string& payload) {
  const auto deadline = SteadyClock::now() + handover_limit(payload.size());
  if (access(keeper_path.c_str(), X_OK) != 0) {
    return "no clipboard keeper program at " + keeper_path;
  }
  // The content goes through a memory file the keeper reads at its own pace: through a pipe or
  // socket, hundreds of megabytes take thousands of round trips between two processes, which a
  // busy machine makes slow.
  UniqueFd content(memfd_create("clipboard-content", MFD_CLOEXEC));
  if (!content) return system_error("cannot create the keeper's input", errno);
  if (!write_all(content.get(), payload) || lseek(content.get(), 0, SEEK_SET) != 0) {
    return system_error("cannot write the keeper's input", errno);
  }
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    return system_error("cannot create the keeper's answer channel", errno);
  }
  UniqueFd our_end(sockets[0]);
  UniqueFd keeper_end(sockets[1]);
  std::vector<char*> argv = {const_cast<char*>(keeper_path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int error = 0;
  {
    SpawnSetup setup(content.get(), keeper_end.get());
    error = posix_spawn(&pid, keeper_path.c_str(), &setup.actions, &setup.attributes, argv.data(),
                        environ);
  }
  // Only the keeper may hold its end: its exit must show as the end of the answer channel.
  keeper_end.reset();
  content.reset();
  if (error != 0) return system_error("cannot start the clipboard keeper", error);
  fcntl(our_end.get(), F_SETFL, O_NONBLOCK);
  char decision = 0;
  const bool answered = receive_answer(our_end.get(), decision, deadline);
  our_end.reset();
  // Still running without an answer: it has not even detached, so pid is the keeper itself.
  const bool stuck = !answered && waitpid(pid, nullptr, WNOHANG) == 0;
  if (stuck) kill(pid, SIGKILL);
  reap(pid, deadline + std::chrono::milliseconds(500));
  if (stuck) return "the clipboard keeper did not take the clipboard content in time";
  if (!answered) return "the clipboard keeper did not confirm that it keeps the clipboard";
  if (decision != kKeeperOwns) return "the clipboard changed hands before the keeper could keep it";
  return std::nullopt;
}

MaybeError keep_owned_content(std::string_view transport, const Content& content,
                              std::uint64_t token) {
  if (content.kind() == Content::Kind::Empty) return std::nullopt;
  auto keeper = find_keeper();
  if (!keeper) return std::string("no clipboard keeper program found");
  return hand_to_keeper(*keeper, {std::string(transport), std::to_string(token)},
                        serialize(content));
}

std::optional<std::string> read_payload(std::size_t limit) {
  std::string payload;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) return payload;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    payload.append(buffer, static_cast<std::size_t>(n));
    if (payload.size() > limit) return std::nullopt;
  }
}

bool detach() {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid > 0) _exit(0);
  // Hold no directory busy for as long as we live.
  return chdir("/") == 0;
}

void answer(char decision) {
  if (write(STDOUT_FILENO, &decision, 1) < 0) {
    // It gave up waiting; nothing to tell.
  }
  const UniqueFd null_fd(open("/dev/null", O_RDWR));
  if (null_fd) {
    dup2(null_fd.get(), STDIN_FILENO);
    dup2(null_fd.get(), STDOUT_FILENO);
  }
}

}  // namespace common::clipboard
