// x11-clipboard-keeper: keeps a clipboard content pasteable after the program that set it has
// exited. Started detached by Clipboard::persist_on_exit with the content on standard input.
// It takes the CLIPBOARD selection only while the program that started it (or nobody) still
// owns it, so a newer copy is never displaced, and serves it until another client takes it.
//
//   x11-clipboard-keeper --previous-owner WINDOW   < serialized content

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/wayland/backend_choice.h"
#include "common/wayland/keeper_service.h"
#include "common/x11/selection_content.h"
#include "common/x11/selection_display.h"
#include "common/x11/selection_keeper.h"
#include "common/x11/selection_server.h"

namespace sel = common::x11::selection;

namespace {

constexpr std::size_t kMaxContentBytes = std::size_t{1} << 30;

bool read_all(int fd, std::string& out) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) return false;
    out.append(buffer, static_cast<std::size_t>(n));
    if (out.size() > kMaxContentBytes) return false;
  }
}

// Lets the program that started us go on at once: it waits only for this parent to end.
bool detach() {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid > 0) _exit(0);
  // Hold no directory busy for as long as we live.
  return chdir("/") == 0;
}

// Tells the program that started us (reading the other end of our standard input) what we
// decided, and lets go of that socket.
void answer(char decision) {
  if (write(STDIN_FILENO, &decision, 1) < 0) {
    // It gave up waiting; nothing to tell.
  }
  int null = open("/dev/null", O_RDONLY);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    close(null);
  }
}

int serve(Window previous_owner, std::shared_ptr<const sel::Content> content) {
  auto connection = sel::Connection::open();
  if (!connection) {
    answer(sel::kKeeperDeclined);
    return 1;
  }
  sel::Server server(*connection);
  const std::vector<Window> allowed_owners = {previous_owner, None};
  bool owns = !server.acquire(std::move(content), sel::deadline_in(std::chrono::seconds(5)),
                              &allowed_owners);
  answer(owns ? sel::kKeeperOwns : sel::kKeeperDeclined);
  if (!owns) return 0;
  Display* display = connection->display();
  while (connection->alive() && (server.content() || server.transfers_in_flight())) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      server.handle(event);
    }
    auto next = server.expire_idle_transfers();
    if (!server.content() && !server.transfers_in_flight()) break;
    sel::wait_readable(display, next.value_or(sel::deadline_in(std::chrono::hours(1))));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--previous-owner") != 0) return 2;
  char* end = nullptr;
  auto previous_owner = static_cast<Window>(std::strtoul(argv[2], &end, 10));
  if (end == argv[2] || *end != '\0') return 2;
  std::string input;
  if (!read_all(STDIN_FILENO, input)) return 1;
  auto content = sel::deserialize(input);
  input.clear();
  input.shrink_to_fit();
  if (!content || content->formats.empty()) return 1;
  if (!detach()) return 1;
  // In a Wayland session the previous owner is the token the handing-over program's source
  // offers, not a window.
  if (common::wayland::choose_linux_backend().backend == common::wayland::LinuxBackend::Wayland) {
    return common::wayland::keep_selection(previous_owner, std::move(content), [](bool owns) {
      answer(owns ? sel::kKeeperOwns : sel::kKeeperDeclined);
    });
  }
  return serve(previous_owner, std::move(content));
}
