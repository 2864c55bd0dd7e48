#include "common/gnome/clipboard.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "common/clipboard/keeper.h"
#include "common/clipboard/pipe_transfer.h"
#include "common/gnome/remote_desktop.h"
#include "common/gnome/selection_owner.h"
#include "common/wayland/clipboard.h"
#include "common/wayland/data_control.h"
#include "common/wayland/owned_content.h"

namespace common::gnome {

namespace cb = common::clipboard;

namespace {

// Numbers ownerships across every watcher of the process, so that a watcher opened afresh never
// takes a new owner for one an earlier watcher saw.
std::atomic<std::uint64_t> ownership_count{0};

cb::Fetched failed(std::string reason) {
  return {cb::Outcome::Failed, {}, {}, std::move(reason), false, 0};
}

// A clipboard session that only reads: it follows the owner's types through the session's
// SelectionOwnerChanged signals (mutter announces the current owner when the clipboard is
// enabled) and reads the clipboard with SelectionRead.
class SelectionWatcher {
 public:
  static Result<std::unique_ptr<SelectionWatcher>> open() {
    auto session = RemoteDesktopSession::open(RemoteDesktopSession::Use::Clipboard);
    if (!session) return fail(session.error());
    std::unique_ptr<SelectionWatcher> watcher(new SelectionWatcher(std::move(session).value()));
    if (auto error = watcher->refresh(deadline_in(kCallTimeout))) return fail(*error);
    return watcher;
  }

  // Takes in every change of owner mutter announced before now.
  MaybeError refresh(Deadline deadline) {
    if (auto error = session_->sync(deadline)) return error;
    for (;;) {
      auto event = session_->next_event(deadline_in(std::chrono::milliseconds(0)));
      if (!event) return event.error();
      if (!event->has_value()) return std::nullopt;
      if (std::holds_alternative<SessionClosed>(**event)) {
        return std::string("GNOME remote desktop: mutter ended the clipboard session");
      }
      if (const auto* changed = std::get_if<SelectionOwnerChanged>(&**event)) {
        types_ = changed->mime_types;
        serial_ = ++ownership_count;
      }
    }
  }

  const std::vector<std::string>& types() const { return types_; }
  std::uint64_t serial() const { return serial_; }
  RemoteDesktopSession& session() { return *session_; }

 private:
  explicit SelectionWatcher(std::unique_ptr<RemoteDesktopSession> session)
      : session_(std::move(session)), serial_(++ownership_count) {}

  std::unique_ptr<RemoteDesktopSession> session_;
  std::vector<std::string> types_;
  std::uint64_t serial_;
};

bool is_token(const std::string& type) {
  return type.starts_with(wayland::kOwnerTokenPrefix);
}

}  // namespace

class ClipboardImpl final : public cb::Transport {
 public:
  static constexpr std::string_view kKeeper = "gnome";

  static MaybeError unavailable() {
    if (dbus::session_name_has_owner(kRemoteDesktopService, deadline_in(kCallTimeout))) {
      return std::nullopt;
    }
    return std::string(kNoRemoteDesktopError);
  }

  MaybeError set(std::shared_ptr<const cb::Content> content) {
    return owned_.set(std::move(content));
  }

  cb::Reader& reader() { return reader_; }

  std::optional<std::uint64_t> ownership() override {
    std::lock_guard lock(read_mutex_);
    if (refresh(deadline_in(cb::kStallTimeout))) return std::nullopt;
    return watcher_->serial();
  }

  cb::Offered offered(const cb::ReadLimits& limits) override {
    std::lock_guard lock(read_mutex_);
    if (auto error = refresh(deadline_in(limits.stall_timeout))) {
      return {cb::Outcome::Failed, {}, std::move(*error)};
    }
    std::vector<std::string> types = watcher_->types();
    std::erase_if(types, is_token);
    return {cb::Outcome::Done, std::move(types), {}};
  }

  cb::Fetched fetch(std::string_view type, const cb::ReadLimits& limits) override {
    const std::string wanted(type);
    if (is_token(wanted)) return {cb::Outcome::Absent, {}, {}, "not offered", false, 0};
    std::lock_guard lock(read_mutex_);
    if (auto error = refresh(deadline_in(limits.stall_timeout))) return failed(std::move(*error));
    // mutter asks the owner for any type, and answers an empty read for one it does not offer.
    const auto& offered = watcher_->types();
    if (std::find(offered.begin(), offered.end(), wanted) == offered.end()) {
      return {cb::Outcome::Absent, {}, {}, "the clipboard does not offer " + wanted, false, 0};
    }
    auto source = watcher_->session().selection_read(wanted);
    if (!source) {
      if (source.error() == kNoSelectionOwner) {
        return {cb::Outcome::Absent, {}, {}, source.error(), false, 0};
      }
      watcher_.reset();  // its session may be gone
      return failed(source.error());
    }
    return cb::read_transfer(source->get(), wanted, limits);
  }

  std::optional<std::pair<std::shared_ptr<const cb::Content>, std::uint64_t>> owned() {
    return owned_.owned();
  }

 private:
  // The watcher is opened on first use, and afresh after a failure that may have broken it.
  MaybeError refresh(Deadline deadline) {
    if (!watcher_) {
      auto opened = SelectionWatcher::open();
      if (!opened) return opened.error();
      watcher_ = std::move(*opened);
      return std::nullopt;
    }
    if (auto error = watcher_->refresh(deadline)) {
      watcher_.reset();
      return error;
    }
    return std::nullopt;
  }

  wayland::OwnedContent<SelectionOwner> owned_;
  std::mutex read_mutex_;
  std::unique_ptr<SelectionWatcher> watcher_;
  cb::Reader reader_{*this};
};

Result<std::vector<std::string>> current_types() {
  auto watcher = SelectionWatcher::open();
  if (!watcher) return fail(watcher.error());
  return (*watcher)->types();
}

}  // namespace common::gnome

template class common::wayland::ServedClipboard<common::gnome::ClipboardImpl>;
