#include "support/fake_platform.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <thread>

#include "inkpress/keys.h"
#include "inkpress/stop.h"

namespace inkpress::testing {

struct VirtualClock::Shared {
  struct Background {
    bool asleep = false;
    std::uint64_t wake_at = 0;
  };

  mutable std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t elapsed_ms = 0;
  std::int64_t epoch_ms = kStartEpochMs;
  std::vector<std::uint64_t> sleeps;
  bool controlled = false;
  std::thread::id driver;
  std::map<std::uint64_t, Background> threads;  // registered background threads, by number
  std::uint64_t next_number = 1;

  bool any_running() const {
    return std::any_of(threads.begin(), threads.end(),
                       [](const auto& entry) { return !entry.second.asleep; });
  }
  std::size_t asleep_count() const {
    return static_cast<std::size_t>(std::count_if(
        threads.begin(), threads.end(), [](const auto& entry) { return entry.second.asleep; }));
  }
  // The earliest end of a background sleep that lies at or before `limit`.
  std::optional<std::uint64_t> next_wake(std::uint64_t limit) const {
    std::optional<std::uint64_t> next;
    for (const auto& [number, thread] : threads) {
      if (thread.asleep && thread.wake_at <= limit && (!next || thread.wake_at < *next)) {
        next = thread.wake_at;
      }
    }
    return next;
  }
};

namespace {

// A background thread's entries in the clocks it slept on; removed when the thread ends, which
// is how the driver learns that a woken thread has finished rather than still running.
class ThreadRegistrations {
 public:
  ~ThreadRegistrations() {
    for (auto& [shared, number] : entries_) {
      std::lock_guard lock(shared->mutex);
      shared->threads.erase(number);
      shared->changed.notify_all();
    }
  }
  // Called with shared->mutex held.
  std::uint64_t number_in(const std::shared_ptr<VirtualClock::Shared>& shared) {
    for (const auto& [known, number] : entries_) {
      if (known == shared) return number;
    }
    const std::uint64_t number = shared->next_number++;
    entries_.emplace_back(shared, number);
    return number;
  }

 private:
  std::vector<std::pair<std::shared_ptr<VirtualClock::Shared>, std::uint64_t>> entries_;
};

// Held under a thread library key rather than in a thread_local: mingw-w64 runs thread_local
// destructors after its thread library has torn the thread down, where the destructor's mutex
// can no longer be taken; key destructors run while the thread is still whole, everywhere.
pthread_key_t registrations_key() {
  static const pthread_key_t key = [] {
    pthread_key_t created;
    pthread_key_create(&created, [](void* registrations) {
      delete static_cast<ThreadRegistrations*>(registrations);
    });
    return created;
  }();
  return key;
}

ThreadRegistrations& this_thread_registrations() {
  const pthread_key_t key = registrations_key();
  auto* registrations = static_cast<ThreadRegistrations*>(pthread_getspecific(key));
  if (!registrations) {
    registrations = new ThreadRegistrations;
    pthread_setspecific(key, registrations);
  }
  return *registrations;
}

// Moves time to `target`, stopping at every background wake-up on the way until the woken
// threads have settled; with an interruption, time stays at the wake-up after which it is
// raised. Called with the lock held.
bool advance_locked(VirtualClock::Shared& shared, std::unique_lock<std::mutex>& lock,
                    std::uint64_t target, const common::Interruption* interruption = nullptr) {
  while (auto wake_at = shared.next_wake(target)) {
    shared.elapsed_ms = *wake_at;
    for (auto& [number, thread] : shared.threads) {
      if (thread.asleep && thread.wake_at <= *wake_at) thread.asleep = false;
    }
    shared.changed.notify_all();
    if (!shared.changed.wait_for(lock, VirtualClock::kRealTimeLimit,
                                 [&] { return !shared.any_running(); })) {
      shared.elapsed_ms = std::max(shared.elapsed_ms, target);
      return false;
    }
    if (interruption && interruption->raised()) return true;
  }
  shared.elapsed_ms = std::max(shared.elapsed_ms, target);
  return true;
}

}  // namespace

VirtualClock::VirtualClock() : shared_(std::make_shared<Shared>()) {}
VirtualClock::~VirtualClock() = default;

void VirtualClock::sleep(std::chrono::microseconds span) {
  sleep_until_interrupted(span, nullptr);
}

bool VirtualClock::interruptible_sleep(std::chrono::microseconds span,
                                       const common::Interruption& interruption) {
  sleep_until_interrupted(span, &interruption);
  return interruption.raised();
}

void VirtualClock::sleep_until_interrupted(std::chrono::microseconds span,
                                           const common::Interruption* interruption) {
  const auto ms = static_cast<std::uint64_t>(std::max<std::int64_t>(0, span.count() / 1000));
  // A local reference: a background sleeper may outlive this object (it then never wakes).
  const std::shared_ptr<Shared> shared = shared_;
  std::unique_lock lock(shared->mutex);
  shared->sleeps.push_back(ms);
  if (interruption && interruption->raised()) return;
  if (!shared->controlled || std::this_thread::get_id() == shared->driver) {
    advance_locked(*shared, lock, shared->elapsed_ms + ms, interruption);
    return;
  }
  if (ms == 0) return;
  const std::uint64_t number = this_thread_registrations().number_in(shared);
  auto& self = shared->threads[number];
  self.asleep = true;
  self.wake_at = shared->elapsed_ms + ms;
  shared->changed.notify_all();
  shared->changed.wait(lock, [&] { return !shared->threads[number].asleep; });
}

std::chrono::system_clock::time_point VirtualClock::now() {
  std::lock_guard lock(shared_->mutex);
  const auto ms = shared_->epoch_ms + static_cast<std::int64_t>(shared_->elapsed_ms);
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

std::uint64_t VirtualClock::elapsed_ms() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->elapsed_ms;
}

std::vector<std::uint64_t> VirtualClock::sleeps() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->sleeps;
}

void VirtualClock::set_epoch_ms(std::int64_t epoch_ms) {
  std::lock_guard lock(shared_->mutex);
  shared_->epoch_ms = epoch_ms;
}

void VirtualClock::control_background_threads() {
  std::lock_guard lock(shared_->mutex);
  shared_->controlled = true;
  shared_->driver = std::this_thread::get_id();
}

bool VirtualClock::advance_ms(std::uint64_t ms) {
  std::unique_lock lock(shared_->mutex);
  return advance_locked(*shared_, lock, shared_->elapsed_ms + ms);
}

bool VirtualClock::wait_for_background_sleepers(std::size_t count,
                                                std::chrono::milliseconds limit) {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, limit, [&] { return shared_->asleep_count() >= count; });
}

std::size_t VirtualClock::background_sleepers() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->asleep_count();
}

StopAt::StopAt(VirtualClock& clock, std::uint64_t at_ms, std::string cause)
    : clock_(clock), at_ms_(at_ms) {
  const std::uint64_t now = clock.elapsed_ms();
  if (at_ms <= now) {
    request_stop(std::move(cause));
    return;
  }
  const std::size_t sleepers = clock.background_sleepers();
  thread_ = std::thread([&clock, span = at_ms - now, cause = std::move(cause)]() mutable {
    clock.sleep_ms(span);
    request_stop(std::move(cause));
  });
  clock.wait_for_background_sleepers(sleepers + 1);
}

StopAt::~StopAt() {
  if (thread_.joinable()) {
    const std::uint64_t now = clock_.elapsed_ms();
    if (now < at_ms_) clock_.advance_ms(at_ms_ - now);
    thread_.join();
  }
  clear_stop();
}

std::string key_name(const Key& key) {
  if (std::holds_alternative<NamedKey>(key)) return key_log_name(key);
  const char32_t c = std::get<CharacterKey>(key).character;
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  return "U+" + std::to_string(static_cast<std::uint32_t>(c));
}

namespace {

// The clipboard, or with `primary` the primary selection: its operations and events are named
// with a "primary " prefix.
class FakeClipboard final : public Clipboard {
 public:
  FakeClipboard(FakePlatform& platform, bool primary)
      : platform_(platform), primary_(primary), prefix_(primary ? "primary " : "") {}
  ~FakeClipboard() override { platform_.note_clipboard_closed(); }

  Result<std::string> get_text() override {
    if (auto error = platform_.take_failure(prefix_ + "get_text")) return inkpress::fail(*error);
    auto text = content().text;
    if (!text) {
      return fail(
          "The clipboard contents were not available in the requested format or the "
          "clipboard is empty.");
    }
    return *text;
  }

  Result<Snapshot> get_snapshot() override {
    if (auto error = platform_.take_failure(prefix_ + "get_snapshot")) {
      return inkpress::fail(*error);
    }
    if (const auto delay = platform_.snapshot_read_delay_ms()) platform_.clock().sleep_ms(delay);
    const ClipboardContent now = content();
    Snapshot snapshot;
    if (now.text) {
      snapshot.text = std::make_shared<const std::string>(*now.text);
      snapshot.forms.push_back({"UTF8_STRING", "UTF8_STRING", nullptr, 0});
    }
    if (now.html) save(snapshot, "text/html", *now.html);
    if (now.image) {
      save(snapshot, "image/png",
           "<png " + std::to_string(now.image->width) + "x" + std::to_string(now.image->height) +
               ">");
    }
    for (const auto& [name, bytes] : now.forms) save(snapshot, name, bytes);
    return snapshot;
  }

  MaybeError set_snapshot(const Snapshot& snapshot, WriteOptions options) override {
    if (auto error = platform_.take_failure(prefix_ + "set_snapshot")) return error;
    ClipboardContent restored;
    if (snapshot.text) restored.text = *snapshot.text;
    for (const auto& form : snapshot.forms) {
      if (!form.bytes) continue;
      if (form.name == "text/html") {
        restored.html = *form.bytes;
      } else {
        restored.forms.emplace_back(form.name, *form.bytes);
      }
    }
    set(std::move(restored));
    platform_.record(prefix_ + "set_snapshot " +
                     std::to_string(snapshot.text ? snapshot.text->size() : 0) + "+" +
                     std::to_string(snapshot.other_forms()) + marks(options));
    return std::nullopt;
  }

  MaybeError set_text(SharedText text, WriteOptions options) override {
    if (auto error = platform_.take_failure(prefix_ + "set_text")) return error;
    if (const auto delay = platform_.background_write_delay_ms()) platform_.clock().sleep_ms(delay);
    set({*text, std::nullopt, std::nullopt});
    platform_.record(prefix_ + "set_text " + std::to_string(text->size()) + marks(options));
    return std::nullopt;
  }

  MaybeError set_html(std::string_view html_document, std::string_view alt_text,
                      WriteOptions options) override {
    if (auto error = platform_.take_failure(prefix_ + "set_html")) return error;
    set({std::string(alt_text), std::string(html_document), std::nullopt});
    platform_.record(prefix_ + "set_html " + std::to_string(html_document.size()) + "/" +
                     std::to_string(alt_text.size()) + marks(options));
    return std::nullopt;
  }

  MaybeError set_image(const RgbaImage& image, WriteOptions options) override {
    if (auto error = platform_.take_failure(prefix_ + "set_image")) return error;
    set({std::nullopt, std::nullopt, image});
    platform_.record(prefix_ + "set_image " + std::to_string(image.width) + "x" +
                     std::to_string(image.height) + marks(options));
    return std::nullopt;
  }

 private:
  static void save(Snapshot& snapshot, std::string name, std::string bytes) {
    std::string type = name;
    snapshot.forms.push_back({std::move(name), std::move(type),
                              std::make_shared<const std::string>(std::move(bytes)), 0});
  }
  // Default writes are recorded as before; a marked one says so.
  static std::string marks(WriteOptions options) {
    return options.exclude_from_history ? " exclude_from_history" : "";
  }
  ClipboardContent content() const {
    return primary_ ? platform_.primary_selection() : platform_.clipboard();
  }
  void set(ClipboardContent content) {
    if (primary_) {
      platform_.set_primary_selection(std::move(content));
    } else {
      platform_.set_content(std::move(content));
    }
  }

  FakePlatform& platform_;
  bool primary_;
  std::string prefix_;
};

using common::kKeyEventDelayMs;

class FakeSynthesizer final : public KeyboardSynthesizer {
 public:
  explicit FakeSynthesizer(FakePlatform& platform) : platform_(platform) {}
  ~FakeSynthesizer() override {
    // Release what is still held, last pressed first.
    while (!held_.empty()) {
      Key key = held_.back();
      held_.pop_back();
      platform_.clock().sleep_ms(kKeyEventDelayMs);
      post(key, false);
    }
  }

  MaybeError press(const Key& key) override {
    if (auto error = platform_.take_failure("press")) return error;
    platform_.clock().sleep_ms(kKeyEventDelayMs);
    post(key, true);
    held_.push_back(key);
    return std::nullopt;
  }

  MaybeError release(const Key& key) override {
    if (auto error = platform_.take_failure("release")) return error;
    platform_.clock().sleep_ms(kKeyEventDelayMs);
    post(key, false);
    auto it = std::find(held_.rbegin(), held_.rend(), key);
    if (it != held_.rend()) held_.erase(std::next(it).base());
    return std::nullopt;
  }

  MaybeError click(const Key& key) override {
    if (auto error = platform_.take_failure("click")) return error;
    platform_.clock().sleep_ms(kKeyEventDelayMs);
    post(key, true);
    platform_.clock().sleep_ms(kKeyEventDelayMs);
    post(key, false);
    return std::nullopt;
  }

  bool paste_shortcut_reads_primary() override { return platform_.paste_reads_primary(); }

 private:
  void post(const Key& key, bool down) {
    const std::string name = key_name(key);
    platform_.record((down ? "key_down " : "key_up ") + name);
    platform_.note_held(name, down);
  }

  FakePlatform& platform_;
  std::vector<Key> held_;
};

}  // namespace

FakePlatform::FakePlatform() = default;
FakePlatform::~FakePlatform() = default;

Result<std::unique_ptr<Clipboard>> FakePlatform::open_clipboard() {
  if (auto error = take_failure("open_clipboard")) return inkpress::fail(*error);
  {
    std::lock_guard lock(mutex_);
    ++open_clipboards_;
  }
  return std::unique_ptr<Clipboard>(std::make_unique<FakeClipboard>(*this, false));
}

Result<std::unique_ptr<Clipboard>> FakePlatform::open_primary_selection() {
  if (auto error = take_failure("open_primary_selection")) return inkpress::fail(*error);
  {
    std::lock_guard lock(mutex_);
    ++open_clipboards_;
  }
  return std::unique_ptr<Clipboard>(std::make_unique<FakeClipboard>(*this, true));
}

ClipboardContent FakePlatform::primary_selection() const {
  std::lock_guard lock(mutex_);
  return primary_;
}

void FakePlatform::set_primary_selection(ClipboardContent content) {
  std::lock_guard lock(mutex_);
  primary_ = std::move(content);
}

void FakePlatform::set_paste_reads_primary(bool reads) {
  std::lock_guard lock(mutex_);
  paste_reads_primary_ = reads;
}

bool FakePlatform::paste_reads_primary() const {
  std::lock_guard lock(mutex_);
  return paste_reads_primary_;
}

Result<std::unique_ptr<KeyboardSynthesizer>> FakePlatform::create_synthesizer() {
  if (auto error = take_failure("create_synthesizer")) return inkpress::fail(*error);
  return std::unique_ptr<KeyboardSynthesizer>(std::make_unique<FakeSynthesizer>(*this));
}

void FakePlatform::inject_failure(const std::string& operation, const std::string& error,
                                  int times) {
  std::lock_guard lock(mutex_);
  failures_[operation] = Injected{error, times};
}

void FakePlatform::heal(const std::string& operation) {
  std::lock_guard lock(mutex_);
  failures_.erase(operation);
}

void FakePlatform::inject_failure_after(const std::string& operation, int successes,
                                        const std::string& error, int times) {
  std::lock_guard lock(mutex_);
  failures_[operation] = Injected{error, times, successes};
}

int FakePlatform::calls(const std::string& operation) const {
  std::lock_guard lock(mutex_);
  auto it = calls_.find(operation);
  return it == calls_.end() ? 0 : it->second;
}

std::optional<std::string> FakePlatform::take_failure(const std::string& operation) {
  std::lock_guard lock(mutex_);
  ++calls_[operation];
  auto it = failures_.find(operation);
  if (it == failures_.end()) return std::nullopt;
  if (it->second.successes_first > 0) {
    --it->second.successes_first;
    return std::nullopt;
  }
  std::string error = it->second.error;
  if (it->second.remaining > 0 && --it->second.remaining == 0) failures_.erase(it);
  return error;
}

ClipboardContent FakePlatform::clipboard() const {
  std::lock_guard lock(mutex_);
  return content_;
}

void FakePlatform::set_clipboard(ClipboardContent content) {
  std::lock_guard lock(mutex_);
  content_ = std::move(content);
}

void FakePlatform::delay_snapshot_reads(std::uint64_t ms) {
  std::lock_guard lock(mutex_);
  snapshot_read_ms_ = ms;
}

std::uint64_t FakePlatform::snapshot_read_delay_ms() const {
  std::lock_guard lock(mutex_);
  return snapshot_read_ms_;
}

void FakePlatform::delay_background_writes(std::uint64_t ms) {
  std::lock_guard lock(mutex_);
  background_write_ms_ = ms;
  writes_undelayed_on_ = std::this_thread::get_id();
}

std::uint64_t FakePlatform::background_write_delay_ms() const {
  std::lock_guard lock(mutex_);
  return std::this_thread::get_id() == writes_undelayed_on_ ? 0 : background_write_ms_;
}

void FakePlatform::external_set_text(const std::string& text) {
  set_content({text, std::nullopt, std::nullopt});
  record("external_set_text " + std::to_string(text.size()));
}

void FakePlatform::set_content(ClipboardContent content) {
  set_clipboard(std::move(content));
}

void FakePlatform::record(std::string what) {
  const auto at = clock_.elapsed_ms();
  std::lock_guard lock(mutex_);
  events_.push_back({at, std::move(what)});
}

std::vector<RecordedEvent> FakePlatform::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::string> FakePlatform::event_names() const {
  std::vector<std::string> names;
  for (const auto& event : events()) names.push_back(event.what);
  return names;
}

void FakePlatform::note_held(const std::string& key, bool down) {
  std::lock_guard lock(mutex_);
  if (down) {
    held_.push_back(key);
    return;
  }
  auto it = std::find(held_.rbegin(), held_.rend(), key);
  if (it != held_.rend()) held_.erase(std::next(it).base());
}

std::vector<std::string> FakePlatform::held_keys() const {
  std::lock_guard lock(mutex_);
  return held_;
}

int FakePlatform::open_clipboards() const {
  std::lock_guard lock(mutex_);
  return open_clipboards_;
}

void FakePlatform::note_clipboard_closed() {
  std::lock_guard lock(mutex_);
  --open_clipboards_;
}

}  // namespace inkpress::testing
