#include "support/fake_platform.h"

#include <algorithm>

namespace inkpress::testing {

void VirtualClock::sleep_ms(std::uint64_t ms) {
  std::lock_guard lock(mutex_);
  elapsed_ms_ += ms;
  sleeps_.push_back(ms);
}

std::chrono::system_clock::time_point VirtualClock::now() {
  std::lock_guard lock(mutex_);
  const auto ms = epoch_ms_ + static_cast<std::int64_t>(elapsed_ms_);
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

std::uint64_t VirtualClock::elapsed_ms() const {
  std::lock_guard lock(mutex_);
  return elapsed_ms_;
}

std::vector<std::uint64_t> VirtualClock::sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

void VirtualClock::set_epoch_ms(std::int64_t epoch_ms) {
  std::lock_guard lock(mutex_);
  epoch_ms_ = epoch_ms;
}

std::string key_name(const Key& key) {
  static const char* const kNames[] = {"Return",
                                       "Tab",
                                       "Space",
                                       "Backspace",
                                       "ForwardDelete",
                                       "Escape",
                                       "Home",
                                       "End",
                                       "PageUp",
                                       "PageDown",
                                       "UpArrow",
                                       "DownArrow",
                                       "LeftArrow",
                                       "RightArrow",
                                       "F1",
                                       "F2",
                                       "F3",
                                       "F4",
                                       "F5",
                                       "F6",
                                       "F7",
                                       "F8",
                                       "F9",
                                       "F10",
                                       "F11",
                                       "F12",
                                       "Shift",
                                       "Control",
                                       "Option",
                                       "Command",
                                       "ShortcutModifier"};
  if (const auto* named = std::get_if<NamedKey>(&key)) {
    return kNames[static_cast<int>(*named)];
  }
  const char32_t c = std::get<CharacterKey>(key).character;
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  return "U+" + std::to_string(static_cast<std::uint32_t>(c));
}

namespace {

class FakeClipboard final : public Clipboard {
 public:
  explicit FakeClipboard(FakePlatform& platform) : platform_(platform) {}
  ~FakeClipboard() override { platform_.note_clipboard_closed(); }

  Expected<std::string> get_text() override {
    if (auto error = platform_.take_failure("get_text")) return inkpress::fail(*error);
    auto text = platform_.clipboard().text;
    if (!text) {
      return fail(
          "The clipboard contents were not available in the requested format or the "
          "clipboard is empty.");
    }
    return *text;
  }

  MaybeError set_text(std::string_view text) override {
    if (auto error = platform_.take_failure("set_text")) return error;
    platform_.set_content({std::string(text), std::nullopt, std::nullopt});
    platform_.record("set_text " + std::to_string(text.size()));
    return std::nullopt;
  }

  MaybeError set_html(std::string_view html_document, std::string_view alt_text) override {
    if (auto error = platform_.take_failure("set_html")) return error;
    platform_.set_content({std::string(alt_text), std::string(html_document), std::nullopt});
    platform_.record("set_html " + std::to_string(html_document.size()) + "/" +
                     std::to_string(alt_text.size()));
    return std::nullopt;
  }

  MaybeError set_image(const RgbaImage& image) override {
    if (auto error = platform_.take_failure("set_image")) return error;
    platform_.set_content({std::nullopt, std::nullopt, image});
    platform_.record("set_image " + std::to_string(image.width) + "x" +
                     std::to_string(image.height));
    return std::nullopt;
  }

 private:
  FakePlatform& platform_;
};

constexpr std::uint64_t kEventDelayMs = 20;

class FakeSynthesizer final : public KeyboardSynthesizer {
 public:
  explicit FakeSynthesizer(FakePlatform& platform) : platform_(platform) {}
  ~FakeSynthesizer() override {
    // Release what is still held, last pressed first.
    while (!held_.empty()) {
      Key key = held_.back();
      held_.pop_back();
      platform_.clock().sleep_ms(kEventDelayMs);
      post(key, false);
    }
  }

  MaybeError press(const Key& key) override {
    if (auto error = platform_.take_failure("press")) return error;
    platform_.clock().sleep_ms(kEventDelayMs);
    post(key, true);
    held_.push_back(key);
    return std::nullopt;
  }

  MaybeError release(const Key& key) override {
    if (auto error = platform_.take_failure("release")) return error;
    platform_.clock().sleep_ms(kEventDelayMs);
    post(key, false);
    auto it = std::find(held_.rbegin(), held_.rend(), key);
    if (it != held_.rend()) held_.erase(std::next(it).base());
    return std::nullopt;
  }

  MaybeError click(const Key& key) override {
    if (auto error = platform_.take_failure("click")) return error;
    platform_.clock().sleep_ms(kEventDelayMs);
    post(key, true);
    platform_.clock().sleep_ms(kEventDelayMs);
    post(key, false);
    return std::nullopt;
  }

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

Expected<std::unique_ptr<Clipboard>> FakePlatform::open_clipboard() {
  if (auto error = take_failure("open_clipboard")) return inkpress::fail(*error);
  {
    std::lock_guard lock(mutex_);
    ++open_clipboards_;
  }
  return std::unique_ptr<Clipboard>(std::make_unique<FakeClipboard>(*this));
}

Expected<std::unique_ptr<KeyboardSynthesizer>> FakePlatform::create_synthesizer() {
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

std::optional<std::string> FakePlatform::take_failure(const std::string& operation) {
  std::lock_guard lock(mutex_);
  auto it = failures_.find(operation);
  if (it == failures_.end()) return std::nullopt;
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
