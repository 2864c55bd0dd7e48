// The keeper's Wayland serving path: owns the seat's selection through data control.

#include "common/wayland/data_control.h"
#include "serve.h"
#include "serve_token.h"

namespace keeper {

int serve_wayland(std::span<char* const> arguments,
                  std::shared_ptr<const common::clipboard::Content> content) {
  namespace wayland = common::wayland;
  return serve_while_handed_over<wayland::SelectionServer>(
      arguments, std::move(content), []() -> common::Result<std::vector<std::string>> {
        auto reader = wayland::SelectionReader::open();
        if (!reader) return common::fail(reader.error());
        return (*reader)->types(wayland::deadline_in(std::chrono::seconds(2)));
      });
}

}  // namespace keeper
