#pragma once
// The serving paths of the clipboard keeper, one per display-server transport. Each takes the
// clipboard for `content` only while the program that started the keeper (or nobody) owns it,
// tells that program its decision (common::clipboard::answer) and serves until another
// client takes the clipboard. Returns the keeper's exit status.

#include <memory>
#include <span>
#include <string_view>

#include "common/clipboard/content.h"

namespace keeper {

// Arguments: --selection NAME --previous-owner WINDOW
int serve_x11(std::span<char* const> arguments,
              std::shared_ptr<const common::clipboard::Content> content);

// Arguments: TOKEN, the owner token the handing-over program's source offers
// (common/wayland/clipboard.h)
int serve_wayland(std::span<char* const> arguments,
                  std::shared_ptr<const common::clipboard::Content> content);

// Arguments: TOKEN, as for Wayland; the clipboard of GNOME's remote-desktop sessions
// (common/gnome/clipboard.h)
int serve_gnome(std::span<char* const> arguments,
                std::shared_ptr<const common::clipboard::Content> content);

}  // namespace keeper
