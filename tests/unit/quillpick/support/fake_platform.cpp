#include "support/fake_platform.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "quillpick/rtf_to_html.h"

namespace quillpick::testing {

// --- Clock ----------------------------------------------------------------------------------

void VirtualClock::sleep(std::chrono::microseconds span) {
  const std::int64_t us = std::max<std::int64_t>(0, span.count());
  if (worker_depth_ > 0) {
    worker_us_ += us;
    return;
  }
  sleeps_.push_back(static_cast<double>(us) / 1e6);
  main_us_ += us;
}

std::chrono::system_clock::time_point VirtualClock::now() {
  return std::chrono::system_clock::time_point(
      std::chrono::microseconds(kStartMicroseconds + now_us()));
}

std::int64_t VirtualClock::now_us() const {
  return worker_depth_ > 0 ? worker_us_ : main_us_;
}

void VirtualClock::advance_main_to(std::int64_t us) {
  main_us_ = std::max(main_us_, us);
}

void VirtualClock::advance_main_by(std::int64_t us) {
  main_us_ += us;
}

void VirtualClock::begin_worker() {
  if (worker_depth_++ == 0) worker_us_ = main_us_;
}

void VirtualClock::end_worker() {
  --worker_depth_;
}

namespace {

// --- Queue and semaphore --------------------------------------------------------------------

class VirtualSemaphore final : public Semaphore {
 public:
  explicit VirtualSemaphore(VirtualClock& clock) : clock_(clock) {}

  void signal() override { signals_.push_back(clock_.now_us()); }

  bool wait_ms(std::int64_t timeout_ms) override {
    const std::int64_t deadline = clock_.now_us() + std::max<std::int64_t>(0, timeout_ms) * 1000;
    const auto first = std::min_element(signals_.begin(), signals_.end());
    if (first == signals_.end() || *first > deadline) {
      clock_.advance_main_to(deadline);
      return false;
    }
    clock_.advance_main_to(*first);
    signals_.erase(first);
    return true;
  }

 private:
  VirtualClock& clock_;
  std::vector<std::int64_t> signals_;
};

class VirtualQueue final : public WorkQueue {
 public:
  explicit VirtualQueue(VirtualClock& clock) : clock_(clock) {}
  std::shared_ptr<Semaphore> make_semaphore() override {
    return std::make_shared<VirtualSemaphore>(clock_);
  }
  void dispatch_async(std::function<void()> work) override {
    clock_.begin_worker();
    work();
    clock_.end_worker();
  }

 private:
  VirtualClock& clock_;
};

// --- Services -------------------------------------------------------------------------------

class FakeAccessibility final : public Accessibility {
 public:
  explicit FakeAccessibility(FakePlatform& p) : p_(p) {}
  bool is_trusted() override { return p_.trusted(); }
  bool is_trusted_with_prompt() override {
    if (!p_.trusted()) p_.count_prompt();
    return p_.trusted();
  }
  std::optional<std::string> accessibility_only_error() override {
    return p_.accessibility_only_error();
  }
  SelectedTextQuery focused_selected_text() override {
    p_.pause_for("selected text");
    return p_.query();
  }
  OwnSelectionRead frontmost_own_selection() override {
    p_.pause_for("own selection");
    p_.record("own selection");
    return p_.own_selection();
  }

 private:
  FakePlatform& p_;
};

class FakeWorkspace final : public Workspace {
 public:
  explicit FakeWorkspace(FakePlatform& p) : p_(p) {}
  std::optional<std::string> frontmost_application_id() override {
    p_.pause_for("frontmost");
    if (p_.take_failure("frontmost")) return std::nullopt;
    return p_.frontmost();
  }
  bool is_file_manager(std::string_view id) override { return p_.is_file_manager(id); }
  bool is_terminal(std::string_view id) override { return p_.is_terminal(id); }

 private:
  FakePlatform& p_;
};

std::string percentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::strtol(std::string(s.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

class FakePasteboard final : public Pasteboard {
 public:
  explicit FakePasteboard(FakePlatform& p) : p_(p) {}

  std::optional<std::vector<std::string>> types() override {
    if (!begin("types")) return std::nullopt;
    const PasteboardContent& c = p_.content();
    if (c.types) return c.types;
    std::vector<std::string> listed;
    if (c.text) listed.push_back("text/plain");
    if (c.html) listed.push_back("text/html");
    if (c.rtf) listed.push_back("text/rtf");
    if (c.url_objects || c.item_file_urls || c.file_names) listed.push_back("text/uri-list");
    return listed;
  }

  std::optional<std::string> string_for_type(PasteboardType type) override {
    if (type == PasteboardType::String) {
      if (!begin("read string")) return std::nullopt;
      return p_.read_plain_text();
    }
    if (type == PasteboardType::Html) {
      if (!begin("read html")) return std::nullopt;
      return p_.content().html;
    }
    if (!begin("read rtf")) return std::nullopt;
    const auto& rtf = p_.content().rtf;
    if (!rtf) return std::nullopt;
    return std::string(rtf->begin(), rtf->end());
  }

  std::optional<std::vector<std::uint8_t>> data_for_type(PasteboardType type) override {
    if (type == PasteboardType::Rtf) {
      if (!begin("read rtf")) return std::nullopt;
      return p_.content().rtf;
    }
    const std::optional<std::string> text = string_for_type(type);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
  }

  std::optional<std::vector<UrlObject>> read_file_url_objects() override {
    if (!begin("read url objects")) return std::nullopt;
    return p_.content().url_objects;
  }

  std::optional<std::vector<std::optional<std::string>>> item_file_url_strings() override {
    if (!begin("read items")) return std::nullopt;
    return p_.content().item_file_urls;
  }

  std::optional<PropertyList> file_name_list() override {
    if (!begin("read file names")) return std::nullopt;
    return p_.content().file_names;
  }

  void clear_contents() override {
    if (!begin("clear")) return;
    p_.content() = PasteboardContent{};
  }

  void set_string(std::string_view text) override {
    p_.pause_for("set string");
    if (p_.take_failure("set string")) return;
    p_.content().text = std::string(text);
    p_.record("set string \"" + std::string(text) + "\"");
  }

  std::optional<common::clipboard::Snapshot> save_contents() override {
    if (!begin("save contents")) return std::nullopt;
    const PasteboardContent& c = p_.content();
    common::clipboard::Snapshot saved;
    if (c.text) {
      saved.text = std::make_shared<const std::string>(*c.text);
      saved.forms.push_back({"text/plain", "text/plain", nullptr, 0});
    }
    if (c.html) save(saved, "text/html", *c.html);
    if (c.rtf) save(saved, "text/rtf", std::string(c.rtf->begin(), c.rtf->end()));
    for (const auto& [name, bytes] : c.forms) save(saved, name, bytes);
    if (saved.empty()) return std::nullopt;
    return saved;
  }

  void restore_contents(const common::clipboard::Snapshot& saved) override {
    if (!begin("restore contents")) return;
    PasteboardContent restored;
    if (saved.text) restored.text = *saved.text;
    for (const auto& form : saved.forms) {
      if (!form.bytes) continue;
      if (form.name == "text/html") {
        restored.html = *form.bytes;
      } else if (form.name == "text/rtf") {
        restored.rtf = std::vector<std::uint8_t>(form.bytes->begin(), form.bytes->end());
      } else {
        restored.forms.emplace_back(form.name, *form.bytes);
      }
    }
    p_.content() = std::move(restored);
  }

  // file://[localhost]/path with %XX decoded; another scheme parses but is no file URL; text
  // without a scheme does not parse.
  ParsedUrl parse_url(std::string_view url) override {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || url.find(' ') != std::string_view::npos) {
      return ParsedUrl{};
    }
    if (url.substr(0, colon) != "file") return ParsedUrl{true, false, {}};
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) == "//") {
      rest.remove_prefix(2);
      if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
    }
    return ParsedUrl{true, true, percentDecoded(rest)};
  }

 private:
  static void save(common::clipboard::Snapshot& saved, std::string name, std::string bytes) {
    std::string type = name;
    saved.forms.push_back({std::move(name), std::move(type),
                           std::make_shared<const std::string>(std::move(bytes)), 0});
  }

  // Records the operation, applies its stall, and says whether it succeeds.
  bool begin(const std::string& operation) {
    p_.record(operation);
    p_.pause_for(operation);
    return !p_.take_failure(operation);
  }

  FakePlatform& p_;
};

class FakeKeyEventSource final : public mac::KeyEventSource {};

class FakeKeyEvent final : public mac::KeyEvent {
 public:
  FakeKeyEvent(std::uint16_t key_code, bool key_down) : key_code(key_code), key_down(key_down) {}
  std::uint16_t key_code;
  bool key_down;
  std::uint64_t flags = 0;
};

class FakeKeyEvents final : public mac::KeyEvents {
 public:
  explicit FakeKeyEvents(FakePlatform& p) : p_(p) {}
  std::uint64_t modifier_flags() override { return p_.modifier_flags(); }
  std::optional<std::uint16_t> key_code_for_character(char32_t character) override {
    return p_.key_for(character);
  }
  std::unique_ptr<mac::KeyEventSource> create_event_source() override {
    if (p_.take_failure("event source")) return nullptr;
    return std::make_unique<FakeKeyEventSource>();
  }
  std::unique_ptr<mac::KeyEvent> create_key_event(mac::KeyEventSource*, std::uint16_t key_code,
                                                  bool key_down) override {
    if (p_.take_failure(key_down ? "key down event" : "key up event")) return nullptr;
    return std::make_unique<FakeKeyEvent>(key_code, key_down);
  }
  void set_flags(mac::KeyEvent& event, std::uint64_t flags) override {
    static_cast<FakeKeyEvent&>(event).flags = flags;
  }
  void post(mac::KeyEvent& event) override {
    if (p_.take_failure("post")) return;
    const auto& e = static_cast<FakeKeyEvent&>(event);
    p_.deliver_key(e.key_code, e.key_down, e.flags);
  }

 private:
  FakePlatform& p_;
};

class FakeSystemLog final : public SystemLog {
 public:
  explicit FakeSystemLog(FakePlatform& p) : p_(p) {}
  void log(std::string_view line) override { p_.log(line); }

 private:
  FakePlatform& p_;
};

class FakeRichText final : public RichText {
 public:
  explicit FakeRichText(FakePlatform& p) : p_(p) {}
  std::optional<std::string> rtf_to_html(const std::vector<std::uint8_t>& rtf) override {
    if (p_.take_failure("rtf to html")) return std::nullopt;
    return convertRtfToHtml(
        std::string_view(reinterpret_cast<const char*>(rtf.data()), rtf.size()));
  }

 private:
  FakePlatform& p_;
};

std::string hex(std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

// --- Platform -------------------------------------------------------------------------------

struct FakePlatform::Components {
  explicit Components(FakePlatform& p)
      : accessibility(p),
        workspace(p),
        pasteboard(std::make_shared<FakePasteboard>(p)),
        key_events(p),
        keyboard(key_events),
        queue(p.virtual_clock()),
        log(p),
        rich_text(p) {}
  FakeAccessibility accessibility;
  FakeWorkspace workspace;
  std::shared_ptr<FakePasteboard> pasteboard;
  FakeKeyEvents key_events;
  mac::EventKeyboard keyboard;
  VirtualQueue queue;
  FakeSystemLog log;
  FakeRichText rich_text;
};

FakePlatform::FakePlatform() : components_(std::make_unique<Components>(*this)) {}
FakePlatform::~FakePlatform() = default;

Accessibility& FakePlatform::accessibility() {
  return components_->accessibility;
}
Workspace& FakePlatform::workspace() {
  return components_->workspace;
}
std::shared_ptr<Pasteboard> FakePlatform::general_pasteboard() {
  return components_->pasteboard;
}
Keyboard& FakePlatform::keyboard() {
  return components_->keyboard;
}
WorkQueue& FakePlatform::queue() {
  return queue_override_ ? *queue_override_ : components_->queue;
}
SystemLog& FakePlatform::system_log() {
  return components_->log;
}
RichText& FakePlatform::rich_text() {
  return components_->rich_text;
}

void FakePlatform::hold_modifiers(std::uint64_t flags, std::optional<double> seconds) {
  held_flags_ = flags;
  held_until_us_.reset();
  if (seconds) held_until_us_ = clock_.now_us() + std::llround(*seconds * 1e6);
}

void FakePlatform::fail(const std::string& operation, int times) {
  failures_[operation] = times;
}

void FakePlatform::stall(const std::string& operation, double seconds) {
  stalls_[operation] = seconds;
}

bool FakePlatform::take_failure(const std::string& operation) {
  const auto it = failures_.find(operation);
  if (it == failures_.end() || it->second == 0) return false;
  if (it->second > 0) --it->second;
  record("failed " + operation);
  return true;
}

void FakePlatform::pause_for(const std::string& operation) {
  const auto it = stalls_.find(operation);
  if (it != stalls_.end()) clock_.sleep_seconds(it->second);
}

void FakePlatform::record(std::string what) {
  events_.push_back(RecordedEvent{clock_.now_us(), std::move(what)});
}

std::vector<std::string> FakePlatform::event_names() const {
  std::vector<std::string> names;
  for (const RecordedEvent& e : events_) names.push_back(e.what);
  return names;
}

std::vector<double> FakePlatform::event_times(const std::string& what) const {
  std::vector<double> times;
  for (const RecordedEvent& e : events_) {
    if (e.what == what) times.push_back(static_cast<double>(e.at_us) / 1e6);
  }
  return times;
}

double FakePlatform::first_event_at(const std::string& what) const {
  const std::vector<double> times = event_times(what);
  return times.empty() ? -1 : times.front();
}

std::optional<std::string> FakePlatform::read_plain_text() {
  if (hidden_text_reads_ > 0) {
    --hidden_text_reads_;
    return std::nullopt;
  }
  return content_.text;
}

std::optional<std::uint16_t> FakePlatform::key_for(char32_t character) const {
  const auto it = layout_.find(character);
  if (it == layout_.end()) return std::nullopt;
  return it->second;
}

std::uint64_t FakePlatform::modifier_flags() const {
  if (held_until_us_ && clock_.now_us() >= *held_until_us_) return 0;
  return held_flags_;
}

// The frontmost application copies when the shortcut modifier comes with the key that types "c"
// in the current layout (the usual key position when the layout has none).
void FakePlatform::deliver_key(std::uint16_t key_code, bool key_down, std::uint64_t flags) {
  record(std::string(key_down ? "key down " : "key up ") + std::to_string(key_code) + " " +
         hex(flags));
  const std::uint16_t copy_key = key_for(U'c').value_or(common::kMacKeyCodeC);
  if (!key_down || key_code != copy_key || flags != kFlagCommand || !reaction_) return;
  content_ = reaction_->content;
  hidden_text_reads_ = reaction_->text_hidden_reads;
  record("application copied");
}

// --- Output ---------------------------------------------------------------------------------

namespace {

class BorrowedPlatform final : public Platform {
 public:
  explicit BorrowedPlatform(Platform& p) : p_(p) {}
  Accessibility& accessibility() override { return p_.accessibility(); }
  Workspace& workspace() override { return p_.workspace(); }
  std::shared_ptr<Pasteboard> general_pasteboard() override { return p_.general_pasteboard(); }
  Keyboard& keyboard() override { return p_.keyboard(); }
  Clock& clock() override { return p_.clock(); }
  WorkQueue& queue() override { return p_.queue(); }
  SystemLog& system_log() override { return p_.system_log(); }
  RichText& rich_text() override { return p_.rich_text(); }

 private:
  Platform& p_;
};

}  // namespace

std::unique_ptr<Platform> borrow(Platform& platform) {
  return std::make_unique<BorrowedPlatform>(platform);
}

std::string logged(const std::string& message) {
  return "[quillpick] " + message;
}

}  // namespace quillpick::testing
