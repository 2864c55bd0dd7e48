// The keeper's X11 serving path: owns the selection through the X11 transport's owner.

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/clipboard/keeper.h"
#include "common/x11/connection.h"
#include "common/x11/selection/owner.h"
#include "serve.h"

namespace keeper {
namespace {

namespace x11 = common::x11;
using common::clipboard::answer;
using common::clipboard::kKeeperDeclined;
using common::clipboard::kKeeperOwns;

struct X11Arguments {
  std::string selection;
  Window previous_owner = None;
};

std::optional<X11Arguments> parse(std::span<char* const> arguments) {
  if (arguments.size() != 4 || std::strcmp(arguments[0], "--selection") != 0 ||
      std::strcmp(arguments[2], "--previous-owner") != 0) {
    return std::nullopt;
  }
  X11Arguments parsed;
  parsed.selection = arguments[1];
  if (parsed.selection != "CLIPBOARD" && parsed.selection != "PRIMARY") return std::nullopt;
  char* end = nullptr;
  parsed.previous_owner = static_cast<Window>(std::strtoul(arguments[3], &end, 10));
  if (end == arguments[3] || *end != '\0') return std::nullopt;
  return parsed;
}

void serve_until_replaced(x11::Connection& connection, x11::selection::Owner& owner) {
  Display* display = connection.display();
  while (connection.alive() && (owner.content() || owner.transfers_in_flight())) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      owner.handle(event);
    }
    auto next = owner.expire_idle_transfers();
    if (!owner.content() && !owner.transfers_in_flight()) break;
    x11::wait_readable(display, next.value_or(x11::deadline_in(std::chrono::hours(1))));
  }
}

}  // namespace

int serve_x11(std::span<char* const> arguments,
              std::shared_ptr<const common::clipboard::Content> content) {
  auto parsed = parse(arguments);
  auto connection = parsed ? x11::Connection::open() : common::fail("bad arguments");
  if (!connection) {
    answer(kKeeperDeclined);
    return parsed ? 1 : 2;
  }
  x11::selection::Owner owner(*connection, parsed->selection);
  const std::vector<Window> allowed_owners = {parsed->previous_owner, None};
  const bool owns = !owner.acquire(std::move(content), x11::deadline_in(std::chrono::seconds(5)),
                                   &allowed_owners);
  answer(owns ? kKeeperOwns : kKeeperDeclined);
  if (owns) serve_until_replaced(*connection, owner);
  return 0;
}

}  // namespace keeper
