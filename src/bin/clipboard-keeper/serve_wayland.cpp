// The keeper's Wayland serving path: owns the seat's selection through data control.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "common/clipboard/keeper.h"
#include "common/wayland/clipboard.h"
#include "common/wayland/data_control.h"
#include "serve.h"

namespace keeper {
namespace {

namespace wayland = common::wayland;
using common::clipboard::answer;
using common::clipboard::kKeeperDeclined;
using common::clipboard::kKeeperOwns;

// True when the selection is empty or still the handing-over program's.
bool still_handed_over(std::uint64_t previous_token) {
  auto reader = wayland::SelectionReader::open();
  if (!reader) return false;
  auto types = (*reader)->types(wayland::deadline_in(std::chrono::seconds(2)));
  if (!types) return false;
  return types->empty() || std::find(types->begin(), types->end(),
                                     wayland::owner_token_type(previous_token)) != types->end();
}

}  // namespace

std::optional<std::uint64_t> parse_owner_token(std::span<char* const> arguments) {
  if (arguments.size() != 1) return std::nullopt;
  char* end = nullptr;
  const std::uint64_t token = std::strtoull(arguments[0], &end, 10);
  if (end == arguments[0] || *end != '\0') return std::nullopt;
  return token;
}

int serve_wayland(std::span<char* const> arguments,
                  std::shared_ptr<const common::clipboard::Content> content) {
  auto previous_token = parse_owner_token(arguments);
  if (!previous_token) {
    answer(kKeeperDeclined);
    return 2;
  }
  // Checking and taking are two steps; a copy landing in the milliseconds between them is the
  // one case this cannot rule out (data control has no conditional set).
  if (!still_handed_over(*previous_token)) {
    answer(kKeeperDeclined);
    return 0;
  }
  auto server = wayland::SelectionServer::start(
      wayland::offer_for(std::move(content), std::random_device{}()));
  answer(server ? kKeeperOwns : kKeeperDeclined);
  if (!server) return 1;
  (*server)->wait_until_replaced();
  return 0;
}

}  // namespace keeper
