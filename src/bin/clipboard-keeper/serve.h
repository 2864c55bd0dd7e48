#pragma once
// The serving paths of the clipboard keeper, one per display-server transport. Each takes the
// clipboard for `content` only while the program that started the keeper (or nobody) owns it,
// tells that program its decision (common::clipboard::answer) and serves until another
// client takes the clipboard. Returns the keeper's exit status.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "common/clipboard/content.h"

namespace keeper {

// Arguments: --selection NAME --previous-owner WINDOW
int serve_x11(std::span<char* const> arguments,
              std::shared_ptr<const common::clipboard::Content> content);

// The owner token of the program that handed the content over, the one argument of the Wayland
// and GNOME paths; nothing when it is not a number.
std::optional<std::uint64_t> parse_owner_token(std::span<char* const> arguments);

// Arguments: TOKEN, the owner token the handing-over program's source offers
// (common/wayland/clipboard.h)
int serve_wayland(std::span<char* const> arguments,
                  std::shared_ptr<const common::clipboard::Content> content);

// Arguments: TOKEN, as for Wayland; the clipboard of GNOME's remote-desktop sessions
// (common/gnome/clipboard.h)
int serve_gnome(std::span<char* const> arguments,
                std::shared_ptr<const common::clipboard::Content> content);

}  // namespace keeper
