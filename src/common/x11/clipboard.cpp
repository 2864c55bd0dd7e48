#include "common/x11/clipboard.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "common/x11/selection_content.h"
#include "common/x11/selection_display.h"
#include "common/x11/selection_keeper.h"
#include "common/x11/selection_reader.h"
#include "common/x11/selection_server.h"

namespace common::x11 {

using selection::Content;
using selection::Conversion;
using selection::Deadline;

namespace {

constexpr auto kAcquireTimeout = std::chrono::milliseconds(2000);
constexpr auto kAcquireWaitLimit = std::chrono::milliseconds(3000);
constexpr std::size_t kIdleReadersKept = 2;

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
  virtual ClipboardResult<std::optional<std::vector<std::string>>> offered() = 0;
  virtual Fetched fetch(const std::string& target) = 0;
};

class LocalSource : public Source {
 public:
  explicit LocalSource(std::shared_ptr<const Content> content) : content_(std::move(content)) {}
  ClipboardResult<std::optional<std::vector<std::string>>> offered() override {
    std::vector<std::string> names = {std::string(selection::kTargetsTarget),
                                      std::string(selection::kTimestampTarget),
                                      std::string(selection::kMultipleTarget)};
    for (const auto& format : content_->formats) names.push_back(format.target);
    return std::optional(std::move(names));
  }
  Fetched fetch(const std::string& target) override {
    const selection::Format* format = content_->find(target);
    if (format == nullptr) return {Fetched::Kind::Absent, {}, {}, "not offered"};
    return {Fetched::Kind::Data, format->type, *format->data, {}};
  }

 private:
  std::shared_ptr<const Content> content_;
};

class RemoteSource : public Source {
 public:
  RemoteSource(selection::Reader& reader, Deadline deadline)
      : reader_(reader), deadline_(deadline) {}
  ClipboardResult<std::optional<std::vector<std::string>>> offered() override {
    using Result = ClipboardResult<std::optional<std::vector<std::string>>>;
    Conversion conversion = reader_.convert("TARGETS", deadline_);
    switch (conversion.outcome) {
      case Conversion::Outcome::NoOwner:
        return std::optional(std::vector<std::string>{});
      case Conversion::Outcome::Refused:
        return std::optional<std::vector<std::string>>();
      case Conversion::Outcome::Failed:
        return Result::failure(conversion.error);
      case Conversion::Outcome::Data:
        break;
    }
    return std::optional(atom_names(conversion.items));
  }
  Fetched fetch(const std::string& target) override {
    Conversion conversion = reader_.convert(target, deadline_);
    switch (conversion.outcome) {
      case Conversion::Outcome::Data:
        return {Fetched::Kind::Data,
                conversion.type,
                std::string(conversion.bytes.begin(), conversion.bytes.end()),
                {}};
      case Conversion::Outcome::NoOwner:
        return {Fetched::Kind::Absent, {}, {}, "nobody owns the clipboard"};
      case Conversion::Outcome::Refused:
        return {Fetched::Kind::Absent, {}, {}, "the clipboard owner refused the conversion"};
      case Conversion::Outcome::Failed:
        break;
    }
    return {Fetched::Kind::Failed, {}, {}, conversion.error};
  }

 private:
  std::vector<std::string> atom_names(const std::vector<unsigned long>& items) {
    std::vector<Atom> atoms(items.begin(), items.end());
    atoms.erase(std::remove(atoms.begin(), atoms.end(), None), atoms.end());
    std::vector<char*> names(atoms.size(), nullptr);
    std::vector<std::string> result;
    if (atoms.empty()) return result;
    Display* display = reader_.connection().display();
    if (XGetAtomNames(display, atoms.data(), static_cast<int>(atoms.size()), names.data()) == 0) {
      // Some atom was bogus: fall back to one at a time, skipping the bad ones.
      for (Atom atom : atoms) {
        std::string name = reader_.connection().atom_name(atom);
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

  selection::Reader& reader_;
  Deadline deadline_;
};

bool contains(const std::optional<std::vector<std::string>>& offered, std::string_view target) {
  return !offered || std::find(offered->begin(), offered->end(), target) != offered->end();
}

std::optional<std::string> decode_text(const Fetched& fetched) {
  const std::string& type = fetched.type;
  if (type == "STRING") return selection::latin1_to_utf8(fetched.bytes);
  if (type == "COMPOUND_TEXT") {
    // Compound text is ASCII until it switches character sets; only that part is read.
    bool ascii = std::all_of(fetched.bytes.begin(), fetched.bytes.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? std::optional(fetched.bytes) : std::nullopt;
  }
  if (type == "UTF8_STRING" || selection::is_valid_utf8(fetched.bytes)) return fetched.bytes;
  return selection::latin1_to_utf8(fetched.bytes);
}

ClipboardResult<std::string> read_text_from(Source& source) {
  using Result = ClipboardResult<std::string>;
  auto offered = source.offered();
  if (!offered) return Result::failure(offered.error());
  for (const char* target :
       {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT", "text/plain"}) {
    if (!contains(offered.value(), target)) continue;
    Fetched fetched = source.fetch(target);
    if (fetched.kind == Fetched::Kind::Failed) return Result::failure(fetched.reason);
    if (fetched.kind == Fetched::Kind::Absent) continue;
    if (auto text = decode_text(fetched)) return std::move(*text);
  }
  return Result::failure(std::string(kNoTextError));
}

// The first of `targets` that is offered, as bytes; nothing when none is.
ClipboardResult<std::optional<std::string>> read_first_of(
    Source& source, std::initializer_list<const char*> targets) {
  using Result = ClipboardResult<std::optional<std::string>>;
  auto offered = source.offered();
  if (!offered) return Result::failure(offered.error());
  for (const char* target : targets) {
    if (!contains(offered.value(), target)) continue;
    Fetched fetched = source.fetch(target);
    if (fetched.kind == Fetched::Kind::Failed) return Result::failure(fetched.reason);
    if (fetched.kind == Fetched::Kind::Data) return std::optional(std::move(fetched.bytes));
  }
  return std::optional<std::string>();
}

template <class T>
ClipboardResult<T> failure(const std::string& text) {
  return ClipboardResult<T>::failure(text);
}

std::mutex keeper_path_mutex;
std::string& keeper_path_override() {
  static std::string path;
  return path;
}

}  // namespace

class ClipboardImpl {
 public:
  static std::unique_ptr<ClipboardImpl> create() {
    auto connection = selection::Connection::open();
    if (!connection) return nullptr;
    return std::unique_ptr<ClipboardImpl>(new ClipboardImpl(std::move(*connection)));
  }

  // The serving thread runs until the process ends; the object is never destroyed.
  ~ClipboardImpl() = default;

  ClipboardError own(std::shared_ptr<const Content> content) {
    std::future<ClipboardError> done;
    {
      std::lock_guard lock(mutex_);
      if (serving_lost_) {
        return std::string(
            "cannot take the clipboard selection: the connection to the X server "
            "was lost");
      }
      requests_.push_back({std::move(content), {}});
      done = requests_.back().done.get_future();
    }
    char wake = 1;
    if (write(wake_[1], &wake, 1) < 0) {
      // The pipe is full only when the thread already has a wake-up pending.
    }
    if (done.wait_for(kAcquireWaitLimit) != std::future_status::ready) {
      return std::string("timed out waiting for the clipboard ownership to be confirmed");
    }
    auto error = done.get();
    if (error) return "cannot take the clipboard selection: " + *error;
    return std::nullopt;
  }

  // Runs `read` on our own content while we own the selection, else on its owner.
  template <class T, class Read>
  ClipboardResult<T> with_source(Read read) {
    auto reader = take_reader();
    if (!reader) return failure<T>(std::string(kUnsupportedError));
    std::optional<ClipboardResult<T>> result;
    Window owner = reader->owner();
    if (!reader->connection().alive()) {
      return failure<T>("cannot read the clipboard: the connection to the X server was lost");
    }
    if (owner == server_->window()) {
      if (auto content = published()) {
        LocalSource local(std::move(content));
        result.emplace(read(local));
      }
    }
    if (!result) {
      RemoteSource remote(
          *reader, selection::deadline_in(std::chrono::milliseconds(Clipboard::kReadTimeoutMs)));
      result.emplace(read(remote));
    }
    give_back(std::move(reader));
    return std::move(*result);
  }

  ClipboardError persist() {
    auto reader = take_reader();
    if (!reader) return std::string(kUnsupportedError);
    bool ours = reader->owner() == server_->window();
    give_back(std::move(reader));
    auto content = published();
    if (!ours || !content || content->formats.empty()) return std::nullopt;
    std::string path;
    {
      std::lock_guard lock(keeper_path_mutex);
      path = keeper_path_override();
    }
    if (path.empty()) path = selection::default_keeper_path();
    return selection::hand_to_keeper(path, server_->window(), selection::serialize(*content));
  }

 private:
  struct Request {
    std::shared_ptr<const Content> content;
    std::promise<ClipboardError> done;
  };

  explicit ClipboardImpl(selection::Connection connection)
      : connection_(std::move(connection)),
        server_(std::make_unique<selection::Server>(connection_)) {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    XFlush(connection_.display());
    thread_ = std::thread([this] { serve(); });
    thread_.detach();
  }

  void serve() {
    Display* display = connection_.display();
    while (connection_.alive()) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        server_->handle(event);
      }
      publish();
      drain_wake_pipe();
      for (Request& request : take_requests()) {
        auto error =
            server_->acquire(std::move(request.content), selection::deadline_in(kAcquireTimeout));
        publish();
        request.done.set_value(std::move(error));
      }
      auto next = server_->expire_idle_transfers();
      selection::wait_readable(
          display, next.value_or(selection::deadline_in(std::chrono::seconds(60))), wake_[0]);
    }
    std::lock_guard lock(mutex_);
    serving_lost_ = true;
    published_.reset();
    for (Request& request : requests_) {
      request.done.set_value(std::string("the connection to the X server was lost"));
    }
    requests_.clear();
  }

  void drain_wake_pipe() {
    char buffer[64];
    while (wake_[0] >= 0 && read(wake_[0], buffer, sizeof buffer) > 0) {
    }
  }

  std::deque<Request> take_requests() {
    std::lock_guard lock(mutex_);
    return std::exchange(requests_, {});
  }

  void publish() {
    auto content = server_->content();
    std::lock_guard lock(mutex_);
    published_ = std::move(content);
  }

  std::shared_ptr<const Content> published() {
    std::lock_guard lock(mutex_);
    return published_;
  }

  std::unique_ptr<selection::Reader> take_reader() {
    {
      std::lock_guard lock(readers_mutex_);
      if (!idle_readers_.empty()) {
        auto reader = std::move(idle_readers_.back());
        idle_readers_.pop_back();
        return reader;
      }
    }
    auto connection = selection::Connection::open();
    if (!connection) return nullptr;
    return std::make_unique<selection::Reader>(std::move(*connection));
  }

  void give_back(std::unique_ptr<selection::Reader> reader) {
    if (!reader->connection().alive()) return;
    std::lock_guard lock(readers_mutex_);
    if (idle_readers_.size() < kIdleReadersKept) idle_readers_.push_back(std::move(reader));
  }

  selection::Connection connection_;  // used by the serving thread only, after construction
  std::unique_ptr<selection::Server> server_;
  std::thread thread_;
  int wake_[2] = {-1, -1};

  std::mutex mutex_;
  std::deque<Request> requests_;
  std::shared_ptr<const Content> published_;
  bool serving_lost_ = false;

  std::mutex readers_mutex_;
  std::vector<std::unique_ptr<selection::Reader>> idle_readers_;
};

Clipboard::Clipboard(std::unique_ptr<ClipboardImpl> impl) : impl_(std::move(impl)) {}
// The one instance is never destroyed (its serving thread runs until the process ends); should
// one ever be, the serving thread must keep its state.
Clipboard::~Clipboard() {
  static_cast<void>(impl_.release());
}

ClipboardResult<Clipboard*> Clipboard::instance() {
  static std::mutex mutex;
  static Clipboard* clipboard = nullptr;
  std::lock_guard lock(mutex);
  if (clipboard == nullptr) {
    auto impl = ClipboardImpl::create();
    if (!impl) return failure<Clipboard*>(std::string(kUnsupportedError));
    clipboard = new Clipboard(std::move(impl));
  }
  return clipboard;
}

ClipboardError Clipboard::set_text(std::string_view text) {
  return impl_->own(selection::text_content(text));
}

ClipboardError Clipboard::set_html(std::string_view html_document,
                                   std::string_view plain_alternative) {
  return impl_->own(selection::html_content(html_document, plain_alternative));
}

ClipboardError Clipboard::set_image(const RgbaPixels& image) {
  auto encoded = selection::encode_png(image.width, image.height, image.pixels);
  if (!encoded.error.empty()) return encoded.error;
  return impl_->own(selection::png_content(std::move(encoded.png)));
}

ClipboardError Clipboard::clear() {
  return impl_->own(selection::empty_content());
}

ClipboardResult<std::vector<std::string>> Clipboard::targets() {
  using Targets = std::vector<std::string>;
  return impl_->with_source<Targets>([](Source& source) -> ClipboardResult<Targets> {
    auto offered = source.offered();
    if (!offered) return failure<Targets>(offered.error());
    return offered.value().value_or(Targets{});
  });
}

ClipboardResult<std::string> Clipboard::read_text() {
  return impl_->with_source<std::string>(read_text_from);
}

ClipboardResult<std::optional<std::string>> Clipboard::read_html() {
  using Html = std::optional<std::string>;
  return impl_->with_source<Html>([](Source& source) -> ClipboardResult<Html> {
    auto bytes = read_first_of(source, {"text/html"});
    if (!bytes || !bytes.value()) return bytes;
    return std::optional(selection::html_to_utf8(*bytes.value()));
  });
}

ClipboardResult<std::optional<std::vector<std::uint8_t>>> Clipboard::read_rtf() {
  using Rtf = std::optional<std::vector<std::uint8_t>>;
  return impl_->with_source<Rtf>([](Source& source) -> ClipboardResult<Rtf> {
    auto bytes = read_first_of(source, {"text/rtf", "application/rtf", "text/richtext"});
    if (!bytes) return failure<Rtf>(bytes.error());
    if (!bytes.value()) return Rtf();
    return Rtf(std::in_place, bytes.value()->begin(), bytes.value()->end());
  });
}

namespace {

ClipboardResult<std::vector<std::string>> read_uri_lines(Source& source, const char* target,
                                                         bool drop_operation_line) {
  using Lines = std::vector<std::string>;
  auto bytes = read_first_of(source, {target});
  if (!bytes) return failure<Lines>(bytes.error());
  if (!bytes.value()) return Lines{};
  Lines lines = selection::uri_list_lines(*bytes.value());
  if (drop_operation_line && !lines.empty() && (lines[0] == "copy" || lines[0] == "cut")) {
    lines.erase(lines.begin());
  }
  return lines;
}

}  // namespace

ClipboardResult<std::vector<std::string>> Clipboard::read_uri_list() {
  return impl_->with_source<std::vector<std::string>>(
      [](Source& source) { return read_uri_lines(source, "text/uri-list", false); });
}

ClipboardResult<std::vector<std::string>> Clipboard::read_gnome_copied_files() {
  return impl_->with_source<std::vector<std::string>>(
      [](Source& source) { return read_uri_lines(source, "x-special/gnome-copied-files", true); });
}

ClipboardResult<std::vector<std::uint8_t>> Clipboard::read_target(std::string_view target) {
  using Bytes = std::vector<std::uint8_t>;
  std::string name(target);
  return impl_->with_source<Bytes>([&name](Source& source) -> ClipboardResult<Bytes> {
    Fetched fetched = source.fetch(name);
    if (fetched.kind != Fetched::Kind::Data) {
      return failure<Bytes>("cannot read " + name + " from the clipboard: " + fetched.reason);
    }
    return Bytes(fetched.bytes.begin(), fetched.bytes.end());
  });
}

ClipboardError Clipboard::persist_on_exit() {
  return impl_->persist();
}

void Clipboard::set_keeper_path(std::string path) {
  std::lock_guard lock(keeper_path_mutex);
  keeper_path_override() = std::move(path);
}

void Clipboard::end_answer_stream() {
  std::fflush(stdout);
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) return;
  dup2(null_fd, STDOUT_FILENO);
  close(null_fd);
}

}  // namespace common::x11
