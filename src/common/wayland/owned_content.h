#pragma once
// The content a clipboard object of ours owns now, served by one server per content (the
// data-control SelectionServer, GNOME's SelectionOwner: start(Offer), owns()), with the owner
// token its offer carries: what both clipboards keep to set a content and to hand it to the
// keeper. Safe to use from any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "common/clipboard/content.h"
#include "common/result.h"
#include "common/wayland/clipboard.h"
#include "common/wayland/data_control.h"

namespace common::wayland {

template <class Server>
class OwnedContent {
 public:
  // Returns once the new server owns the clipboard; the old one lost it then and goes.
  MaybeError set(std::shared_ptr<const clipboard::Content> content) {
    const std::uint64_t token = new_owner_token();
    auto server = Server::start(offer_for(content, token));
    if (!server) return server.error();
    std::lock_guard lock(mutex_);
    server_ = std::move(*server);
    content_ = std::move(content);
    token_ = token;
    return std::nullopt;
  }

  // What we own now and its token; nothing once another client took the clipboard.
  std::optional<std::pair<std::shared_ptr<const clipboard::Content>, std::uint64_t>> owned() {
    std::lock_guard lock(mutex_);
    if (!server_ || !server_->owns()) return std::nullopt;
    return std::make_pair(content_, token_);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<Server> server_;
  std::shared_ptr<const clipboard::Content> content_;
  std::uint64_t token_ = 0;
};

}  // namespace common::wayland
