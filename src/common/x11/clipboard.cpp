#include "common/x11/clipboard.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "common/clipboard/content.h"
#include "common/clipboard/encodings.h"
#include "common/clipboard/keeper.h"
#include "common/clipboard/targets.h"
#include "common/clipboard/wire_format.h"
#include "common/x11/connection.h"
#include "common/x11/selection/owner.h"
#include "common/x11/selection/requestor.h"

namespace common::x11 {

using clipboard::Content;
using selection::Conversion;

namespace {

// How long a setter waits for the serving thread to confirm ownership. The serving thread
// never takes the selection for a setter after this, whatever happens meanwhile.
constexpr auto kAcquireWaitLimit = std::chrono::milliseconds(3000);
constexpr std::size_t kIdleReadersKept = 2;
constexpr std::string_view kConnectionLost =
    "cannot read the clipboard: the connection to the X server was lost";

namespace cb = common::clipboard;

std::vector<std::string> local_targets(const Content& content) {
  std::vector<std::string> names = {std::string(cb::kTargets), std::string(cb::kTimestamp),
                                    std::string(cb::kMultiple)};
  for (const cb::Form& form : content.forms()) names.emplace_back(form.name);
  return names;
}

cb::Fetched local_fetch(const Content& content, std::string_view target,
                        const cb::ReadLimits& limits) {
  cb::SharedBytes bytes = content.bytes(target);
  if (!bytes) return {cb::Outcome::Absent, {}, {}, "not offered", false, 0};
  if (bytes->size() > limits.max_bytes) {
    return {cb::Outcome::TooLarge, {}, {}, {}, true, bytes->size()};
  }
  return {cb::Outcome::Done, std::string(content.type_of(target)), *bytes, {}, false, 0};
}

// How a conversion that brought no data ended, as the reader counts it.
template <class Answer>
Answer unanswered(Conversion& conversion) {
  Answer answer;
  switch (conversion.outcome) {
    case Conversion::Outcome::Data:
      break;
    case Conversion::Outcome::NoOwner:
      answer.outcome = cb::Outcome::Absent;
      answer.reason = "nobody owns the clipboard";
      break;
    case Conversion::Outcome::Refused:
      answer.outcome = cb::Outcome::Absent;
      answer.reason = "the clipboard owner refused the conversion";
      break;
    case Conversion::Outcome::Failed:
      answer.outcome = conversion.timed_out   ? cb::Outcome::Stalled
                       : conversion.too_large ? cb::Outcome::TooLarge
                                              : cb::Outcome::Failed;
      answer.reason = std::move(conversion.error);
      break;
  }
  return answer;
}

std::mutex keeper_path_mutex;
std::string& keeper_path_override() {
  static std::string path;
  return path;
}

// One setter's wish to own the selection, shared by the setter and the serving thread. The
// serving thread takes the selection for it only while the setter still waits.
struct Acquisition {
  std::shared_ptr<const Content> content;
  Deadline deadline;
  std::mutex mutex;
  std::condition_variable changed;
  bool finished = false;
  bool abandoned = false;  // the setter gave up waiting
  MaybeError error;
};

}  // namespace

std::string_view selection_name(Selection selection) {
  return selection == Selection::Primary ? "PRIMARY" : "CLIPBOARD";
}

class ClipboardImpl final : public clipboard::Transport {
 public:
  static Result<std::unique_ptr<ClipboardImpl>> create(Selection selection) {
    auto connection = Connection::open();
    if (!connection) return fail(std::string(kUnsupportedError));
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
      return fail(std::string("cannot prepare the clipboard's serving thread: ") +
                  std::strerror(errno));
    }
    return std::unique_ptr<ClipboardImpl>(
        new ClipboardImpl(selection, std::move(connection).value(), wake));
  }

  // The serving thread runs until the process ends; the object is never destroyed.
  ~ClipboardImpl() = default;

  MaybeError own(std::shared_ptr<const Content> content) {
    auto acquisition = std::make_shared<Acquisition>();
    acquisition->content = std::move(content);
    acquisition->deadline = SteadyClock::now() + kAcquireWaitLimit;
    {
      std::lock_guard lock(mutex_);
      if (serving_lost_) {
        return std::string(
            "cannot take the clipboard selection: the connection to the X server was lost");
      }
      requests_.push_back(acquisition);
    }
    wake_serving_thread();
    std::unique_lock lock(acquisition->mutex);
    if (!acquisition->changed.wait_until(lock, acquisition->deadline,
                                         [&] { return acquisition->finished; })) {
      acquisition->abandoned = true;
      return std::string("timed out waiting for the clipboard ownership to be confirmed");
    }
    if (acquisition->error) return "cannot take the clipboard selection: " + *acquisition->error;
    return std::nullopt;
  }

  clipboard::Reader& reader() { return reader_; }

  // Ownerships are told apart by the owner's window and the count of ownership changes seen;
  // without the XFixes extension nothing counts them.
  std::optional<std::uint64_t> ownership() override {
    if (fixes_event_base_ < 0) return std::nullopt;
    auto requestor = take_requestor();
    if (!requestor) return std::nullopt;
    const std::uint64_t owner = requestor->owner();
    give_back(std::move(requestor));
    return (owner << 32) ^ ownership_changes_.load();
  }

  cb::Offered offered(const cb::ReadLimits& limits) override {
    return with_owner<cb::Offered>(
        [](const Content& content) {
          return cb::Offered{cb::Outcome::Done, local_targets(content), {}};
        },
        [&](selection::Requestor& requestor) {
          Conversion conversion =
              requestor.convert(std::string(cb::kTargets), limits.stall_timeout, limits.max_bytes);
          if (conversion.outcome != Conversion::Outcome::Data) {
            auto answer = unanswered<cb::Offered>(conversion);
            // Nobody to ask is nothing offered; a refusal leaves every form worth asking for.
            if (conversion.outcome == Conversion::Outcome::NoOwner) {
              answer.outcome = cb::Outcome::Done;
            }
            return answer;
          }
          return cb::Offered{cb::Outcome::Done, atom_names(requestor, conversion.items), {}};
        });
  }

  cb::Fetched fetch(std::string_view target, const cb::ReadLimits& limits) override {
    return with_owner<cb::Fetched>(
        [&](const Content& content) { return local_fetch(content, target, limits); },
        [&](selection::Requestor& requestor) {
          Conversion conversion =
              requestor.convert(std::string(target), limits.stall_timeout, limits.max_bytes);
          if (conversion.outcome != Conversion::Outcome::Data) {
            auto answer = unanswered<cb::Fetched>(conversion);
            answer.begun = conversion.begun;
            answer.size_seen = conversion.too_large;
            return answer;
          }
          // Content comes as bytes; 32-bit items are no form of it (a text read that way would
          // come out empty, and be written back as such).
          if (conversion.format == 32) {
            return cb::Fetched{
                cb::Outcome::Absent, {}, {}, "the clipboard owner sent 32-bit items", false, 0};
          }
          return cb::Fetched{cb::Outcome::Done,
                             std::move(conversion.type),
                             std::move(conversion.bytes),
                             {},
                             false,
                             0};
        });
  }

  bool owned_by_us() {
    auto requestor = take_requestor();
    if (!requestor) return false;
    const bool ours = requestor->owner() == owner_->window();
    give_back(std::move(requestor));
    return ours;
  }

  MaybeError persist() {
    auto content = published();
    if (!owned_by_us() || !content || content->kind() == Content::Kind::Empty) {
      return std::nullopt;
    }
    std::string path;
    {
      std::lock_guard lock(keeper_path_mutex);
      path = keeper_path_override();
    }
    if (path.empty()) {
      auto found = clipboard::find_keeper();
      if (!found) return "no clipboard keeper program found";
      path = std::move(*found);
    }
    const std::vector<std::string> arguments = {
        "x11", "--selection", std::string(selection_name(selection_)), "--previous-owner",
        std::to_string(owner_->window())};
    return clipboard::hand_to_keeper(path, arguments, clipboard::serialize(*content));
  }

 private:
  // Answers from our own content while we own the selection, else from its owner.
  template <class Answer, class Local, class Remote>
  Answer with_owner(Local local, Remote remote) {
    auto requestor = take_requestor();
    Answer answer;
    if (!requestor) {
      answer.reason =
          requestor_lost_ ? std::string(kConnectionLost) : std::string(kUnsupportedError);
      return answer;
    }
    const Window owner = requestor->owner();
    if (!requestor->connection().alive()) {
      requestor_lost_ = true;
      answer.reason = std::string(kConnectionLost);
      return answer;
    }
    auto content = owner == owner_->window() ? published() : nullptr;
    answer = content ? local(*content) : remote(*requestor);
    give_back(std::move(requestor));
    return answer;
  }

  static std::vector<std::string> atom_names(selection::Requestor& requestor,
                                             const std::vector<unsigned long>& items) {
    std::vector<Atom> atoms(items.begin(), items.end());
    atoms.erase(std::remove(atoms.begin(), atoms.end(), None), atoms.end());
    std::vector<char*> names(atoms.size(), nullptr);
    std::vector<std::string> result;
    if (atoms.empty()) return result;
    Display* display = requestor.connection().display();
    ErrorTrap trap(display);
    if (XGetAtomNames(display, atoms.data(), static_cast<int>(atoms.size()), names.data()) == 0) {
      // Some atom was bogus: fall back to one at a time, skipping the bad ones.
      for (Atom atom : atoms) {
        std::string name = requestor.connection().atom_name(atom);
        if (!name.empty()) result.push_back(std::move(name));
      }
      return result;
    }
    for (char* name : names) {
      result.emplace_back(name);
      XFree(name);
    }
    return result;
  }

  ClipboardImpl(Selection selection, Connection connection, const int wake[2])
      : selection_(selection),
        connection_(std::move(connection)),
        owner_(std::make_unique<selection::Owner>(connection_, selection_name(selection))),
        wake_{wake[0], wake[1]} {
    watch_ownership_changes();
    XFlush(connection_.display());
    thread_ = std::thread([this] { serve(); });
    thread_.detach();
  }

  // Every change of the selection's owner, also to the same window anew, reaches the serving
  // thread as an XFixes event.
  void watch_ownership_changes() {
    Display* display = connection_.display();
    int event_base = 0, error_base = 0;
    if (!XFixesQueryExtension(display, &event_base, &error_base)) return;
    fixes_event_base_ = event_base;
    XFixesSelectSelectionInput(
        display, DefaultRootWindow(display), connection_.atom(selection_name(selection_)),
        XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
            XFixesSelectionClientCloseNotifyMask);
  }

  void wake_serving_thread() {
    char wake = 1;
    if (write(wake_[1], &wake, 1) < 0) {
      // The pipe is full only when the thread already has a wake-up pending.
    }
  }

  void serve() {
    Display* display = connection_.display();
    while (connection_.alive()) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (fixes_event_base_ >= 0 && event.type == fixes_event_base_ + XFixesSelectionNotify) {
          ++ownership_changes_;
          continue;
        }
        owner_->handle(event);
      }
      publish();
      drain_wake_pipe();
      for (auto& acquisition : take_requests()) acquire(*acquisition);
      auto next = owner_->expire_idle_transfers();
      wait_readable(display, next.value_or(deadline_in(std::chrono::seconds(60))), wake_[0]);
    }
    std::deque<std::shared_ptr<Acquisition>> waiting;
    {
      std::lock_guard lock(mutex_);
      serving_lost_ = true;
      published_.reset();
      waiting = std::exchange(requests_, {});
    }
    for (auto& acquisition : waiting) {
      finish(*acquisition, std::string("the connection to the X server was lost"));
    }
  }

  // Takes the selection for one setter, unless it stopped waiting; a setter that stops waiting
  // while the selection is being taken gets the previous content served again (or the
  // selection let go), so what it was told, failure, stays true.
  void acquire(Acquisition& acquisition) {
    {
      std::lock_guard lock(acquisition.mutex);
      if (acquisition.abandoned) return;
    }
    auto previous = owner_->content();
    const bool owned_before = previous != nullptr;
    MaybeError error = owner_->acquire(acquisition.content, acquisition.deadline);
    // Deciding and telling happen under the setter's lock, so it either hears the outcome or
    // has given up before we decide (and then the acquisition is undone).
    std::lock_guard lock(acquisition.mutex);
    if (acquisition.abandoned) {
      if (!error) undo_acquisition(std::move(previous), owned_before);
      return;
    }
    publish();
    acquisition.error = std::move(error);
    acquisition.finished = true;
    acquisition.changed.notify_all();
  }

  void undo_acquisition(std::shared_ptr<const Content> previous, bool owned_before) {
    if (owned_before) {
      owner_->restore_content(std::move(previous));
    } else {
      owner_->release();
    }
    publish();
  }

  static void finish(Acquisition& acquisition, MaybeError error) {
    std::lock_guard lock(acquisition.mutex);
    acquisition.error = std::move(error);
    acquisition.finished = true;
    acquisition.changed.notify_all();
  }

  void drain_wake_pipe() {
    char buffer[64];
    while (read(wake_[0], buffer, sizeof buffer) > 0) {
    }
  }

  std::deque<std::shared_ptr<Acquisition>> take_requests() {
    std::lock_guard lock(mutex_);
    return std::exchange(requests_, {});
  }

  void publish() {
    auto content = owner_->content();
    std::lock_guard lock(mutex_);
    published_ = std::move(content);
  }

  std::shared_ptr<const Content> published() {
    std::lock_guard lock(mutex_);
    return published_;
  }

  std::unique_ptr<selection::Requestor> take_requestor() {
    {
      std::lock_guard lock(requestors_mutex_);
      if (!idle_requestors_.empty()) {
        auto requestor = std::move(idle_requestors_.back());
        idle_requestors_.pop_back();
        return requestor;
      }
    }
    auto connection = Connection::open();
    if (!connection) return nullptr;
    return std::make_unique<selection::Requestor>(std::move(connection).value(),
                                                  selection_name(selection_));
  }

  void give_back(std::unique_ptr<selection::Requestor> requestor) {
    if (!requestor->connection().alive()) {
      // A server that went away leaves no display to open anew either.
      requestor_lost_ = true;
      return;
    }
    std::lock_guard lock(requestors_mutex_);
    if (idle_requestors_.size() < kIdleReadersKept) {
      idle_requestors_.push_back(std::move(requestor));
    }
  }

  const Selection selection_;
  Connection connection_;  // used by the serving thread only, after construction
  std::unique_ptr<selection::Owner> owner_;
  std::thread thread_;
  const int wake_[2];

  int fixes_event_base_ = -1;
  std::atomic<std::uint64_t> ownership_changes_{0};

  std::mutex mutex_;
  std::deque<std::shared_ptr<Acquisition>> requests_;
  std::shared_ptr<const Content> published_;
  bool serving_lost_ = false;

  std::mutex requestors_mutex_;
  std::vector<std::unique_ptr<selection::Requestor>> idle_requestors_;
  std::atomic<bool> requestor_lost_{false};

  clipboard::Reader reader_{*this};
};

Clipboard::Clipboard(std::unique_ptr<ClipboardImpl> impl) : impl_(std::move(impl)) {}
// The one instance is never destroyed (its serving thread runs until the process ends); should
// one ever be, the serving thread must keep its state.
Clipboard::~Clipboard() {
  static_cast<void>(impl_.release());
}

Result<Clipboard*> Clipboard::instance(Selection selection) {
  static std::mutex mutex;
  static Clipboard* instances[2] = {nullptr, nullptr};
  std::lock_guard lock(mutex);
  Clipboard*& clipboard = instances[selection == Selection::Primary ? 1 : 0];
  if (clipboard == nullptr) {
    auto impl = ClipboardImpl::create(selection);
    if (!impl) return fail(impl.error());
    clipboard = new Clipboard(std::move(impl).value());
  }
  return clipboard;
}

MaybeError Clipboard::set_content(std::shared_ptr<const Content> content) {
  return impl_->own(std::move(content));
}

bool Clipboard::owned_by_us() {
  return impl_->owned_by_us();
}

clipboard::Reader& Clipboard::reader() {
  return impl_->reader();
}

MaybeError Clipboard::persist_on_exit() {
  return impl_->persist();
}

void Clipboard::set_keeper_path(std::string path) {
  std::lock_guard lock(keeper_path_mutex);
  keeper_path_override() = std::move(path);
}

}  // namespace common::x11
