// clipboard-keeper: keeps a clipboard content pasteable after the program that set it has
// exited. Started detached by that program with the content on standard input (the hand-over
// protocol of common/clipboard/keeper.h):
//
//   clipboard-keeper TRANSPORT ARGUMENTS...   < serialized content
//
// The transport names the display server's serving path (serve.h); its arguments are its own.

#include <unistd.h>

#include <cstring>
#include <span>
#include <string>

#include "common/clipboard/keeper.h"
#include "common/clipboard/wire_format.h"
#include "serve.h"

namespace {

constexpr std::size_t kMaxContentBytes = std::size_t{1} << 30;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string_view transport = argv[1];
  if (transport != "x11" && transport != "wayland" && transport != "gnome") return 2;
  std::span<char* const> arguments(argv + 2, static_cast<std::size_t>(argc - 2));
  auto payload = common::clipboard::read_payload(kMaxContentBytes);
  if (!payload) return 1;
  auto content = common::clipboard::deserialize(*payload);
  payload.reset();
  if (!content || content->kind() == common::clipboard::Content::Kind::Empty) return 1;
  if (!common::clipboard::detach()) return 1;
  if (transport == "wayland") return keeper::serve_wayland(arguments, std::move(content));
  if (transport == "gnome") return keeper::serve_gnome(arguments, std::move(content));
  return keeper::serve_x11(arguments, std::move(content));
}
