#include "common/gnome/selection_owner.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "common/clipboard/pipe_transfer.h"
#include "common/visit.h"

namespace common::gnome {

// What the serving thread shares with the transfers it starts and with the owner's users.
struct SelectionOwner::Shared {
  wayland::Offer offer;
  std::mutex mutex;
  std::condition_variable changed;
  bool owns = true;
  bool ended = false;  // the session ended or the owner stopped
  int transfers = 0;
  // Finished transfers whose outcome mutter is still to be told, by the serving thread.
  std::deque<std::pair<std::uint32_t, bool>> finished;
  // Wakes the serving thread; here, so that it stays open while a transfer may still use it.
  UniqueFd wake_fd;

  void wake() const {
    const std::uint64_t one = 1;
    if (write(wake_fd.get(), &one, sizeof one) < 0) {
      // An eventfd write fails only on overflow, which a few wake-ups cannot reach.
    }
  }
  void finish_transfer(std::uint32_t serial, bool success) {
    std::lock_guard lock(mutex);
    finished.emplace_back(serial, success);
    --transfers;
    wake();
    changed.notify_all();
  }
};

namespace {

void write_transfer(std::shared_ptr<SelectionOwner::Shared> shared, std::string mime_type,
                    std::uint32_t serial, UniqueFd destination) {
  auto bytes = shared->offer.bytes_for ? shared->offer.bytes_for(mime_type) : nullptr;
  const bool written = bytes && clipboard::write_transfer(destination.get(), bytes);
  // The reader sees the end of the content only once the descriptor is closed.
  destination.reset();
  shared->finish_transfer(serial, written);
}

}  // namespace

Result<std::unique_ptr<SelectionOwner>> SelectionOwner::start(wayland::Offer offer) {
  std::unique_ptr<SelectionOwner> owner(new SelectionOwner);
  owner->shared_ = std::make_shared<Shared>();
  owner->shared_->wake_fd.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!owner->shared_->wake_fd) {
    return fail(std::string("cannot start serving the clipboard: ") + std::strerror(errno));
  }
  // Enabling the clipboard with the types offered makes the session the owner in one call.
  auto session = RemoteDesktopSession::open(RemoteDesktopSession::Use::Clipboard, offer.mime_types);
  if (!session) return fail(session.error());
  owner->session_ = std::move(session).value();
  owner->shared_->offer = std::move(offer);
  owner->thread_ = std::thread([raw = owner.get()] { raw->serve(); });
  return owner;
}

SelectionOwner::~SelectionOwner() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->ended = true;
    }
    shared_->wake();
    thread_.join();
  }
  // Transfers still running hold `shared_` and finish on their own: mutter drops their pipes
  // when the session ends.
}

void SelectionOwner::serve() {
  for (;;) {
    // Everything queued first: a signal may already sit in the connection's buffer.
    for (;;) {
      auto event = session_->next_event(deadline_in(std::chrono::milliseconds(0)));
      if (!event) {
        std::lock_guard lock(shared_->mutex);
        shared_->ended = true;
        shared_->changed.notify_all();
        return;
      }
      if (!event->has_value()) break;
      handle(**event);
    }
    std::deque<std::pair<std::uint32_t, bool>> finished;
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->ended) return;
      finished.swap(shared_->finished);
    }
    for (const auto& [serial, success] : finished) session_->selection_write_done(serial, success);
    if (!finished.empty()) {
      std::lock_guard lock(shared_->mutex);
      shared_->changed.notify_all();
    }
    if (!finished.empty() || session_->has_queued()) continue;
    const int wake_fd = shared_->wake_fd.get();
    pollfd fds[2] = {{session_->poll_fd(), POLLIN, 0}, {wake_fd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if ((fds[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      if (read(wake_fd, &count, sizeof count) < 0) {
        // Nothing to take: another round drained it.
      }
    }
  }
}

void SelectionOwner::handle(const SessionEvent& event) {
  if (const auto* transfer = std::get_if<SelectionTransfer>(&event)) {
    auto destination = session_->selection_write(transfer->serial);
    if (!destination) {
      session_->selection_write_done(transfer->serial, false);
      return;
    }
    {
      std::lock_guard lock(shared_->mutex);
      ++shared_->transfers;
    }
    std::thread(write_transfer, shared_, transfer->mime_type, transfer->serial,
                std::move(destination).value())
        .detach();
    return;
  }
  std::lock_guard lock(shared_->mutex);
  if (const auto* changed = std::get_if<SelectionOwnerChanged>(&event)) {
    if (!changed->session_is_owner) shared_->owns = false;
  } else {
    shared_->ended = true;
  }
  shared_->changed.notify_all();
}

bool SelectionOwner::owns() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->owns && !shared_->ended;
}

void SelectionOwner::wait_until_replaced() {
  std::unique_lock lock(shared_->mutex);
  // Finished transfers are told to mutter first, unless the session is gone.
  shared_->changed.wait(lock, [this] {
    return (!shared_->owns || shared_->ended) && shared_->transfers == 0 &&
           (shared_->ended || shared_->finished.empty());
  });
}

}  // namespace common::gnome
