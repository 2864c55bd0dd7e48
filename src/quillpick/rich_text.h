#pragma once
// Pasteboard reads bounded in time, and the HTML form of what a copy left on the pasteboard.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quillpick/diagnostics.h"
#include "quillpick/platform/platform.h"

namespace quillpick {

inline constexpr std::int64_t kClipboardReadTimeoutMs = 2000;

// Runs `read` on a worker of the platform's queue and waits at most `timeoutMs` for it. The read
// must keep alive whatever it uses (capture shared pointers): after a timeout it may still be
// running when the caller is long gone, and then stores into a cell that it co-owns.
template <class T>
std::optional<T> readClipboardWithTimeout(Platform& platform,
                                          std::function<std::optional<T>()> read,
                                          std::int64_t timeoutMs = kClipboardReadTimeoutMs) {
  auto cell = std::make_shared<std::optional<T>>();
  std::shared_ptr<Semaphore> done = platform.queue().make_semaphore();
  platform.queue().dispatch_async([cell, done, read = std::move(read)] {
    *cell = read();
    done->signal();
  });
  if (!done->wait_ms(timeoutMs)) {
    logLine(platform.system_log(),
            "Clipboard read timed out after " + std::to_string(timeoutMs) + "ms");
    return std::nullopt;
  }
  return std::move(*cell);
}

// The pasteboard's HTML, else its RTF converted to HTML, else nothing.
std::optional<std::string> getHtmlFromClipboard(Platform& platform);

}  // namespace quillpick
