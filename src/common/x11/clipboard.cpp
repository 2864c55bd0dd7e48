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

using Offered = std::optional<std::vector<std::string>>;

// What one target gave: its bytes, nothing (not offered, or nobody owns the selection), or a
// failed transfer.
struct Fetched {
  enum class Kind { Data, Absent, Failed };
  Kind kind = Kind::Absent;
  std::string type;
  std::string bytes;
  std::string reason;  // why nothing came (Absent) or what failed (Failed)
};

// Where reads come from: our own content, or the owner over the X server.
class Source {
 public:
  virtual ~Source() = default;
  // The offered targets; nothing when the owner does not list them; an error text when
  // the transfer failed.
  virtual Result<Offered> offered() = 0;
  virtual Fetched fetch(std::string_view target) = 0;
};

class LocalSource : public Source {
 public:
  explicit LocalSource(std::shared_ptr<const Content> content) : content_(std::move(content)) {}
  Result<Offered> offered() override {
    std::vector<std::string> names = {std::string(clipboard::kTargets),
                                      std::string(clipboard::kTimestamp),
                                      std::string(clipboard::kMultiple)};
    for (const clipboard::Form& form : content_->forms()) names.emplace_back(form.name);
    return Offered(std::move(names));
  }
  Fetched fetch(std::string_view target) override {
    clipboard::SharedBytes bytes = content_->bytes(target);
    if (!bytes) return {Fetched::Kind::Absent, {}, {}, "not offered"};
    return {Fetched::Kind::Data, std::string(content_->type_of(target)), *bytes, {}};
  }

 private:
  std::shared_ptr<const Content> content_;
};

class RemoteSource : public Source {
 public:
  // A source whose owner is known to be stalled fails every read at once.
  RemoteSource(selection::Requestor& requestor, Deadline deadline, bool owner_stalled)
      : requestor_(requestor), deadline_(deadline), stalled_(owner_stalled) {}

  // Whether a transfer of this source ran out of time.
  bool timed_out() const { return timed_out_; }

  Result<Offered> offered() override {
    if (stalled_) return fail(std::string(Clipboard::kStalledOwnerError));
    Conversion conversion = convert(clipboard::kTargets);
    switch (conversion.outcome) {
      case Conversion::Outcome::NoOwner:
        return Offered(std::vector<std::string>{});
      case Conversion::Outcome::Refused:
        return Offered();
      case Conversion::Outcome::Failed:
        return fail(conversion.error);
      case Conversion::Outcome::Data:
        break;
    }
    return Offered(atom_names(conversion.items));
  }
  Fetched fetch(std::string_view target) override {
    if (stalled_)
      return {Fetched::Kind::Failed, {}, {}, std::string(Clipboard::kStalledOwnerError)};
    Conversion conversion = convert(target);
    switch (conversion.outcome) {
      case Conversion::Outcome::Data:
        // Content comes as bytes; 32-bit items are no form of it (a text read that way would
        // come out empty, and be written back as such).
        if (conversion.format == 32) {
          return {Fetched::Kind::Absent, {}, {}, "the clipboard owner sent 32-bit items"};
        }
        return {Fetched::Kind::Data, std::move(conversion.type), std::move(conversion.bytes), {}};
      case Conversion::Outcome::NoOwner:
        return {Fetched::Kind::Absent, {}, {}, "nobody owns the clipboard"};
      case Conversion::Outcome::Refused:
        return {Fetched::Kind::Absent, {}, {}, "the clipboard owner refused the conversion"};
      case Conversion::Outcome::Failed:
        break;
    }
    return {Fetched::Kind::Failed, {}, {}, std::move(conversion.error)};
  }

 private:
  std::vector<std::string> atom_names(const std::vector<unsigned long>& items) {
    std::vector<Atom> atoms(items.begin(), items.end());
    atoms.erase(std::remove(atoms.begin(), atoms.end(), None), atoms.end());
    std::vector<char*> names(atoms.size(), nullptr);
    std::vector<std::string> result;
    if (atoms.empty()) return result;
    Display* display = requestor_.connection().display();
    ErrorTrap trap(display);
    if (XGetAtomNames(display, atoms.data(), static_cast<int>(atoms.size()), names.data()) == 0) {
      // Some atom was bogus: fall back to one at a time, skipping the bad ones.
      for (Atom atom : atoms) {
        std::string name = requestor_.connection().atom_name(atom);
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

  Conversion convert(std::string_view target) {
    Conversion conversion =
        requestor_.convert(std::string(target), deadline_, Clipboard::kMaxReadBytes);
    if (conversion.timed_out) timed_out_ = stalled_ = true;
    return conversion;
  }

  selection::Requestor& requestor_;
  Deadline deadline_;
  bool stalled_;
  bool timed_out_ = false;
};

bool contains(const Offered& offered, std::string_view target) {
  return !offered || std::find(offered->begin(), offered->end(), target) != offered->end();
}

Result<std::string> read_text_from(Source& source) {
  auto offered = source.offered();
  if (!offered) return fail(offered.error());
  for (std::string_view target : clipboard::kPlainTextReadOrder) {
    if (!contains(*offered, target)) continue;
    Fetched fetched = source.fetch(target);
    if (fetched.kind == Fetched::Kind::Failed) return fail(fetched.reason);
    if (fetched.kind == Fetched::Kind::Absent) continue;
    if (auto text = clipboard::plain_text_to_utf8(fetched.type, std::move(fetched.bytes))) {
      return std::move(*text);
    }
  }
  return fail(std::string(kNoTextError));
}

// The first of `targets` that is offered, as bytes; nothing when none is.
template <class Names>
Result<std::optional<std::string>> read_first_of(Source& source, const Names& targets) {
  auto offered = source.offered();
  if (!offered) return fail(offered.error());
  for (std::string_view target : targets) {
    if (!contains(*offered, target)) continue;
    Fetched fetched = source.fetch(target);
    if (fetched.kind == Fetched::Kind::Failed) return fail(fetched.reason);
    if (fetched.kind == Fetched::Kind::Data) return std::optional(std::move(fetched.bytes));
  }
  return std::optional<std::string>();
}

Result<std::vector<std::string>> read_uri_lines(Source& source, std::string_view target,
                                                bool drop_operation_line) {
  using Lines = std::vector<std::string>;
  auto bytes = read_first_of(source, std::array{target});
  if (!bytes) return fail(bytes.error());
  if (!*bytes) return Lines{};
  Lines lines = clipboard::uri_list_lines(**bytes);
  if (drop_operation_line && !lines.empty() && (lines[0] == "copy" || lines[0] == "cut")) {
    lines.erase(lines.begin());
  }
  return lines;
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

class ClipboardImpl {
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

  // Runs `read` on our own content while we own the selection, else on its owner.
  template <class T, class Read>
  Result<T> with_source(Read read) {
    auto requestor = take_requestor();
    if (!requestor) return fail(std::string(kUnsupportedError));
    Window owner = requestor->owner();
    if (!requestor->connection().alive()) {
      return fail("cannot read the clipboard: the connection to the X server was lost");
    }
    std::optional<Result<T>> result;
    if (owner == owner_->window()) {
      if (auto content = published()) {
        LocalSource local(std::move(content));
        result.emplace(read(local));
      }
    }
    if (!result) {
      const std::uint64_t changes = ownership_changes_.load();
      RemoteSource remote(*requestor,
                          deadline_in(std::chrono::milliseconds(Clipboard::kReadTimeoutMs)),
                          is_stalled(owner, changes));
      result.emplace(read(remote));
      if (remote.timed_out()) mark_stalled(owner, changes);
    }
    give_back(std::move(requestor));
    return std::move(*result);
  }

  // Ownerships are told apart by the owner's window and the count of ownership changes seen;
  // without the XFixes extension nothing counts them and no owner is taken for stalled.
  bool is_stalled(Window owner, std::uint64_t changes) {
    std::lock_guard lock(mutex_);
    return stalled_ && stalled_->owner == owner && stalled_->changes == changes;
  }

  void mark_stalled(Window owner, std::uint64_t changes) {
    if (fixes_event_base_ < 0) return;
    std::lock_guard lock(mutex_);
    stalled_ = StalledOwnership{owner, changes};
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
    if (!requestor->connection().alive()) return;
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

  struct StalledOwnership {
    Window owner;
    std::uint64_t changes;
  };

  std::mutex mutex_;
  std::optional<StalledOwnership> stalled_;
  std::deque<std::shared_ptr<Acquisition>> requests_;
  std::shared_ptr<const Content> published_;
  bool serving_lost_ = false;

  std::mutex requestors_mutex_;
  std::vector<std::unique_ptr<selection::Requestor>> idle_requestors_;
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

MaybeError Clipboard::set_text(std::string text) {
  return impl_->own(Content::text(std::move(text)));
}

MaybeError Clipboard::set_text(SharedText text) {
  return impl_->own(Content::text(std::move(text)));
}

MaybeError Clipboard::set_html(std::string html_document, std::string plain_alternative) {
  return impl_->own(Content::html(std::move(html_document), std::move(plain_alternative)));
}

MaybeError Clipboard::set_image(const RgbaImage& image) {
  auto content = Content::image(image);
  if (!content) return content.error();
  return impl_->own(std::move(content).value());
}

MaybeError Clipboard::clear() {
  return impl_->own(Content::empty());
}

bool Clipboard::owned_by_us() {
  return impl_->owned_by_us();
}

Result<std::vector<std::string>> Clipboard::targets() {
  using Targets = std::vector<std::string>;
  return impl_->with_source<Targets>([](Source& source) -> Result<Targets> {
    auto offered = source.offered();
    if (!offered) return fail(offered.error());
    return offered->value_or(Targets{});
  });
}

Result<std::string> Clipboard::read_text() {
  return impl_->with_source<std::string>(read_text_from);
}

Result<std::optional<std::string>> Clipboard::read_html() {
  using Html = std::optional<std::string>;
  return impl_->with_source<Html>([](Source& source) -> Result<Html> {
    auto bytes = read_first_of(source, std::array{clipboard::kHtml});
    if (!bytes || !*bytes) return bytes;
    return Html(clipboard::html_to_utf8(std::move(**bytes)));
  });
}

Result<std::optional<std::vector<std::uint8_t>>> Clipboard::read_rtf() {
  using Rtf = std::optional<std::vector<std::uint8_t>>;
  return impl_->with_source<Rtf>([](Source& source) -> Result<Rtf> {
    auto bytes = read_first_of(source, clipboard::kRtfReadOrder);
    if (!bytes) return fail(bytes.error());
    if (!*bytes) return Rtf();
    return Rtf(std::in_place, (*bytes)->begin(), (*bytes)->end());
  });
}

Result<std::vector<std::string>> Clipboard::read_uri_list() {
  return impl_->with_source<std::vector<std::string>>(
      [](Source& source) { return read_uri_lines(source, clipboard::kUriList, false); });
}

Result<std::vector<std::string>> Clipboard::read_gnome_copied_files() {
  return impl_->with_source<std::vector<std::string>>(
      [](Source& source) { return read_uri_lines(source, clipboard::kGnomeCopiedFiles, true); });
}

Result<std::vector<std::uint8_t>> Clipboard::read_target(std::string_view target) {
  using Bytes = std::vector<std::uint8_t>;
  return impl_->with_source<Bytes>([target](Source& source) -> Result<Bytes> {
    Fetched fetched = source.fetch(target);
    if (fetched.kind != Fetched::Kind::Data) {
      return fail("cannot read " + std::string(target) + " from the clipboard: " + fetched.reason);
    }
    return Bytes(fetched.bytes.begin(), fetched.bytes.end());
  });
}

MaybeError Clipboard::persist_on_exit() {
  return impl_->persist();
}

void Clipboard::set_keeper_path(std::string path) {
  std::lock_guard lock(keeper_path_mutex);
  keeper_path_override() = std::move(path);
}

}  // namespace common::x11
