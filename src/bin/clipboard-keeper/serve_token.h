#pragma once
// What the keeper's Wayland and GNOME serving paths share: both are handed the owner token the
// program's source offers (common/wayland/clipboard.h) as their one argument, take the
// clipboard only while it still carries that token (or is empty), and serve the content's
// forms until another client takes the clipboard.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "common/clipboard/content.h"
#include "common/clipboard/keeper.h"
#include "common/result.h"
#include "common/wayland/clipboard.h"
#include "common/wayland/data_control.h"

namespace keeper {

// The owner token; nothing when the one argument is not a number.
inline std::optional<std::uint64_t> parse_owner_token(std::span<char* const> arguments) {
  if (arguments.size() != 1) return std::nullopt;
  char* end = nullptr;
  const std::uint64_t token = std::strtoull(arguments[0], &end, 10);
  if (end == arguments[0] || *end != '\0') return std::nullopt;
  return token;
}

// `Server` serves an Offer (start, wait_until_replaced); `current_types()` gives the types the
// clipboard offers now, as a Result.
template <class Server, class CurrentTypes>
int serve_while_handed_over(std::span<char* const> arguments,
                            std::shared_ptr<const common::clipboard::Content> content,
                            CurrentTypes current_types) {
  using common::clipboard::answer;
  auto previous_token = parse_owner_token(arguments);
  if (!previous_token) {
    answer(common::clipboard::kKeeperDeclined);
    return 2;
  }
  // Checking and taking are two steps; a copy landing in the milliseconds between them is the
  // one case this cannot rule out (neither data control nor mutter has a conditional set).
  const auto types = current_types();
  const std::string token_type = common::wayland::owner_token_type(*previous_token);
  if (!types ||
      !(types->empty() || std::find(types->begin(), types->end(), token_type) != types->end())) {
    answer(common::clipboard::kKeeperDeclined);
    return 0;
  }
  auto server =
      Server::start(common::wayland::offer_for(std::move(content), std::random_device{}()));
  answer(server ? common::clipboard::kKeeperOwns : common::clipboard::kKeeperDeclined);
  if (!server) return 1;
  (*server)->wait_until_replaced();
  return 0;
}

}  // namespace keeper
