#include "common/wayland/keeper_service.h"

#include <algorithm>
#include <random>

#include "common/wayland/clipboard.h"
#include "common/wayland/data_control.h"

namespace common::wayland {
namespace {

// True when the selection is empty or still the handing-over program's.
bool still_handed_over(std::uint64_t previous_token) {
  std::string error;
  auto reader = SelectionReader::open(&error);
  if (!reader) return false;
  auto types = reader->types(deadline_in(std::chrono::seconds(2)), &error);
  if (!types) return false;
  return types->empty() ||
         std::find(types->begin(), types->end(), owner_token_type(previous_token)) != types->end();
}

}  // namespace

int keep_selection(std::uint64_t previous_token,
                   std::shared_ptr<const common::x11::selection::Content> content,
                   const std::function<void(bool owns)>& decided) {
  // Checking and taking are two steps; a copy landing in the milliseconds between them is
  // the one case this cannot rule out (data control has no conditional set).
  if (!still_handed_over(previous_token)) {
    decided(false);
    return 0;
  }
  std::string error;
  auto server =
      SelectionServer::start(offer_for(std::move(content), std::random_device{}()), &error);
  decided(server != nullptr);
  if (!server) return 1;
  server->wait_until_replaced();
  return 0;
}

}  // namespace common::wayland
