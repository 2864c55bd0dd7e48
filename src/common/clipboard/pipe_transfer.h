#pragma once
// The two ends of a clipboard transfer through a pipe, as Wayland data control and GNOME's
// remote-desktop selection calls both move a form's bytes: reading one form to its end under
// the read rules' deadlines and cap, and writing one form without blocking its server.

#include <chrono>
#include <memory>
#include <string>

#include "common/clipboard/reader.h"

namespace common::clipboard {

// How long a reader may sit without taking bytes before a transfer gives up on it.
inline constexpr std::chrono::seconds kTransferIdleTimeout{5};

// Reads `fd` (non-blocking or not) until the owner closes its end: Done with the bytes labelled
// `type`; Stalled when nothing came for limits.stall_timeout (every byte that comes moves that
// deadline on, so a transfer that keeps coming is bounded by the cap alone); TooLarge beyond
// limits.max_bytes; Failed on a read error.
Fetched read_transfer(int fd, const std::string& type, const ReadLimits& limits);

// Writes `bytes` (nothing when null) to `fd`, which it makes non-blocking; gives up on a reader
// that takes nothing for `idle_timeout` or went away. True when every byte was written.
bool write_transfer(int fd, const std::shared_ptr<const std::string>& bytes,
                    std::chrono::milliseconds idle_timeout = kTransferIdleTimeout);

}  // namespace common::clipboard
