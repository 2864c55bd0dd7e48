// The keeper's GNOME serving path: owns the clipboard through a remote-desktop session of its
// own, so that every form the program offered stays pasteable (mutter alone keeps only the
// plain text of a session that ended).

#include <algorithm>
#include <optional>
#include <random>
#include <string>

#include "common/clipboard/keeper.h"
#include "common/gnome/clipboard.h"
#include "common/gnome/selection_owner.h"
#include "common/wayland/clipboard.h"
#include "serve.h"

namespace keeper {
namespace {

using common::clipboard::answer;
using common::clipboard::kKeeperDeclined;
using common::clipboard::kKeeperOwns;

// True when the clipboard is empty or still the handing-over program's.
bool still_handed_over(std::uint64_t previous_token) {
  auto types = common::gnome::current_types();
  if (!types) return false;
  return types->empty() ||
         std::find(types->begin(), types->end(),
                   common::wayland::owner_token_type(previous_token)) != types->end();
}

}  // namespace

int serve_gnome(std::span<char* const> arguments,
                std::shared_ptr<const common::clipboard::Content> content) {
  auto previous_token = parse_owner_token(arguments);
  if (!previous_token) {
    answer(kKeeperDeclined);
    return 2;
  }
  // Checking and taking are two steps; a copy landing in the milliseconds between them is the
  // one case this cannot rule out (mutter has no conditional set).
  if (!still_handed_over(*previous_token)) {
    answer(kKeeperDeclined);
    return 0;
  }
  auto owner = common::gnome::SelectionOwner::start(
      common::wayland::offer_for(std::move(content), std::random_device{}()));
  answer(owner ? kKeeperOwns : kKeeperDeclined);
  if (!owner) return 1;
  (*owner)->wait_until_replaced();
  return 0;
}

}  // namespace keeper
