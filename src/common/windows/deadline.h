#pragma once
// Work that may hang in another program (a clipboard owner, a window that does not answer), run
// where it cannot hold up its caller.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace common::windows {

// Runs `work` on a thread of its own and waits for it at most `limit`: nothing when it is late.
// Late work runs on to its end on its thread, which owns everything it uses.
template <class T>
std::optional<T> with_deadline(std::function<T()> work, std::chrono::milliseconds limit) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<T> value;
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, work = std::move(work)]() mutable {
    T value = work();
    std::lock_guard lock(shared->mutex);
    shared->value = std::move(value);
    shared->done.notify_all();
  }).detach();
  std::unique_lock lock(shared->mutex);
  shared->done.wait_for(lock, limit, [&] { return shared->value.has_value(); });
  return std::move(shared->value);
}

}  // namespace common::windows
