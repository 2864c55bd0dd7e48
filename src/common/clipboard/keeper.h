#pragma once
// The clipboard keeper: a small program that keeps what we put on a clipboard pasteable after
// we exit (on X11 and Wayland a clipboard's content lives only as long as its owner).
//
// Hand-over protocol, the same for every display server:
//   1. The program writes the serialized content (wire_format.h) into a memory file and starts
//      the keeper detached (own session, no other descriptor) with that file as its standard
//      input, one end of a socket pair as its standard output (standard error on /dev/null),
//      and an argument vector that names the transport and what the transport needs (for X11:
//      the selection and the window that owns it now).
//   2. (The content is all there: the keeper reads it to its end at its own pace.)
//   3. The keeper reads everything, forks away from its parent (which the program reaps),
//      takes the clipboard only if the program still owns it (or nobody does), and writes
//      one byte to its standard output: kKeeperOwns or kKeeperDeclined.
//   4. The program waits for that byte, never longer than the hand-over timeout (1.5 s plus
//      one second for every 8 MiB of payload).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clipboard/content.h"
#include "common/result.h"

namespace common::clipboard {

inline constexpr char kKeeperOwns = 'K';
inline constexpr char kKeeperDeclined = 'D';
inline constexpr std::string_view kKeeperProgram = "clipboard-keeper";

// --- The program's side ------------------------------------------------------------------------

// Where the keeper is looked for, in order: next to the running executable, then
// <exe dir>/../libexec/clipboard-keeper, then the installation's libexec directory.
std::vector<std::string> keeper_candidates();
// The first candidate that is an executable file; nothing when none is.
std::optional<std::string> find_keeper();

// Runs the hand-over with the keeper at `keeper_path` and `arguments` after the program name.
// Returns within the hand-over timeout whatever the keeper does: nothing once the keeper owns
// the clipboard, else why the hand-over failed.
MaybeError hand_to_keeper(const std::string& keeper_path, const std::vector<std::string>& arguments,
                          const std::string& payload);

// The hand-over of the transports whose keeper takes the owner token as its one argument
// ("clipboard-keeper wayland TOKEN", "... gnome TOKEN"): `content` is what the program owns,
// offered with `token`. An empty content needs no keeper.
MaybeError keep_owned_content(std::string_view transport, const Content& content,
                              std::uint64_t token);

// --- The keeper's side -------------------------------------------------------------------------

// Reads the whole payload from standard input; nothing when reading fails or it exceeds
// `limit` bytes.
std::optional<std::string> read_payload(std::size_t limit);
// Forks away so that the program that started us goes on at once; false when fork fails.
bool detach();
// Tells the program its decision and lets go of the socket.
void answer(char decision);

}  // namespace common::clipboard
