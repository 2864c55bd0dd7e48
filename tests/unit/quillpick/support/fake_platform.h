#pragma once
// In-memory stand-in for quillpick's platform, driven by virtual time. Nothing sleeps for real:
// pauses advance a virtual clock, work items run at once "on a worker" whose own virtual time
// starts when they are dispatched, and a semaphore wait sees a signal only if it came within the
// deadline. The pasteboard's reaction to the copy shortcut is scripted, and every operation can
// be made to fail or to stall.
//
// Single-threaded: the fake runs work items on the calling thread. Tests that need a real worker
// thread swap in their own WorkQueue with use_queue().

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "quillpick/platform/macos/key_events.h"
#include "quillpick/platform/platform.h"
#include "support/memory_stream.h"

namespace quillpick::testing {

// Virtual time in whole microseconds, so durations print exactly with "%.3f".
class VirtualClock final : public Clock {
 public:
  // 2026-01-01 12:00:00 UTC.
  static constexpr std::int64_t kStartMicroseconds = 1767268800'000'000;

  void sleep(std::chrono::microseconds span) override;
  std::chrono::system_clock::time_point now() override;

  // Microseconds since the start on the current timeline (the worker's inside a work item).
  std::int64_t now_us() const;
  // Main-timeline pauses, in seconds, in order.
  const std::vector<double>& sleeps() const { return sleeps_; }
  void advance_main_to(std::int64_t us);
  void advance_main_by(std::int64_t us);

  // A work item's timeline: starts at the main timeline's now; its pauses do not move the main
  // timeline.
  void begin_worker();
  void end_worker();

 private:
  std::int64_t main_us_ = 0;
  std::int64_t worker_us_ = 0;
  int worker_depth_ = 0;
  std::vector<double> sleeps_;
};

struct PasteboardContent {
  std::optional<std::string> text = std::nullopt;
  std::optional<std::string> html = std::nullopt;
  std::optional<std::vector<std::uint8_t>> rtf = std::nullopt;
  std::optional<std::vector<UrlObject>> url_objects = std::nullopt;
  std::optional<std::vector<std::optional<std::string>>> item_file_urls = std::nullopt;
  std::optional<PropertyList> file_names = std::nullopt;
  // When absent, types() lists the forms present ("text/plain", "text/html", "text/rtf",
  // "text/uri-list").
  std::optional<std::vector<std::string>> types = std::nullopt;
  // Types beyond those above (an image, a file list as bytes): name and bytes.
  std::vector<std::pair<std::string, std::string>> forms = {};
};

// What the frontmost application puts on the pasteboard when it receives the copy shortcut.
struct CopyReaction {
  PasteboardContent content = {};
  // How many plain-text reads after the copy still find nothing (a slow application).
  int text_hidden_reads = 0;
};

struct RecordedEvent {
  std::int64_t at_us;
  std::string what;
};

class FakePlatform final : public Platform {
 public:
  FakePlatform();
  ~FakePlatform() override;

  Accessibility& accessibility() override;
  Workspace& workspace() override;
  std::shared_ptr<Pasteboard> general_pasteboard() override;
  Keyboard& keyboard() override;
  Clock& clock() override { return clock_; }
  WorkQueue& queue() override;
  SystemLog& system_log() override;
  RichText& rich_text() override;

  VirtualClock& virtual_clock() { return clock_; }

  // --- Scripting ---
  void set_trusted(bool trusted) { trusted_ = trusted; }
  // A desktop without synthesized input (see Accessibility::accessibility_only_error).
  void set_accessibility_only_error(std::optional<std::string> error) {
    accessibility_only_error_ = std::move(error);
  }
  void set_selected_text_query(SelectedTextQuery query) { query_ = std::move(query); }
  // Answers for the next queries, in order; the one set above once they are used up.
  void queue_selected_text_queries(std::vector<SelectedTextQuery> queries) {
    queued_queries_.insert(queued_queries_.end(), queries.begin(), queries.end());
  }
  void set_frontmost(std::optional<std::string> application_id) {
    frontmost_ = std::move(application_id);
  }
  // Identifiers that count as the file manager; "file-manager" by default.
  void set_file_managers(std::set<std::string> ids) { file_managers_ = std::move(ids); }
  // Identifiers that count as terminal emulators; "terminal" by default.
  void set_terminals(std::set<std::string> ids) { terminals_ = std::move(ids); }
  // What a read of the frontmost application's own selection finds (nothing by default).
  void set_own_selection(OwnSelectionRead read) { own_selection_ = std::move(read); }
  void set_pasteboard(PasteboardContent content) { content_ = std::move(content); }
  void on_copy(CopyReaction reaction) { reaction_ = std::move(reaction); }
  // The keyboard is macOS's (the copy shortcut as CoreGraphics calls), over these fake calls.
  // The keyboard layout: which key types which character. By default "c" is on key 8.
  void set_layout(std::map<char32_t, std::uint16_t> layout) { layout_ = std::move(layout); }
  // `flags` are held from now until `seconds` of virtual time have passed (forever if absent).
  void hold_modifiers(std::uint64_t flags, std::optional<double> seconds = std::nullopt);
  // The next `times` calls of `operation` fail (times < 0: every call). Operations: "types",
  // "read string", "read html", "read rtf", "read url objects", "read items",
  // "read file names", "clear", "set string", "save contents", "restore contents",
  // "event source", "key down event", "key up event", "post", "frontmost", "rtf to html".
  // A saved content holds the text (under "text/plain"), the HTML ("text/html"), the RTF
  // ("text/rtf") and the other forms; the URL and file-name reads are not part of it.
  void fail(const std::string& operation, int times = -1);
  // Each call of `operation` first pauses `seconds` on its own timeline. Besides the operations
  // above: "selected text" (the accessibility query), "own selection".
  void stall(const std::string& operation, double seconds);
  // Replaces the fake's queue (e.g. by a real thread queue).
  void use_queue(WorkQueue* queue) { queue_override_ = queue; }

  // --- Observation ---
  const PasteboardContent& pasteboard() const { return content_; }
  const std::vector<std::string>& log_lines() const { return log_lines_; }
  const std::vector<RecordedEvent>& events() const { return events_; }
  std::vector<std::string> event_names() const;
  // Time of the first event named `what`, in seconds since the start; -1 when none.
  double first_event_at(const std::string& what) const;
  std::vector<double> event_times(const std::string& what) const;
  int prompts() const { return prompts_; }
  int accessibility_queries() const { return queries_; }

  // --- Used by the fake components ---
  bool take_failure(const std::string& operation);
  void pause_for(const std::string& operation);
  void record(std::string what);
  void log(std::string_view line) { log_lines_.emplace_back(line); }
  bool trusted() const { return trusted_; }
  const std::optional<std::string>& accessibility_only_error() const {
    return accessibility_only_error_;
  }
  void count_prompt() { ++prompts_; }
  SelectedTextQuery query() {
    ++queries_;
    if (queued_queries_.empty()) return query_;
    SelectedTextQuery next = std::move(queued_queries_.front());
    queued_queries_.erase(queued_queries_.begin());
    return next;
  }
  const std::optional<std::string>& frontmost() const { return frontmost_; }
  bool is_file_manager(std::string_view id) const { return file_managers_.count(std::string(id)); }
  bool is_terminal(std::string_view id) const { return terminals_.count(std::string(id)); }
  const OwnSelectionRead& own_selection() const { return own_selection_; }
  PasteboardContent& content() { return content_; }
  std::optional<std::string> read_plain_text();
  std::optional<std::uint16_t> key_for(char32_t character) const;
  std::uint64_t modifier_flags() const;
  void deliver_key(std::uint16_t key_code, bool key_down, std::uint64_t flags);

 private:
  struct Components;
  std::unique_ptr<Components> components_;
  VirtualClock clock_;
  WorkQueue* queue_override_ = nullptr;

  bool trusted_ = true;
  std::optional<std::string> accessibility_only_error_;
  SelectedTextQuery query_;
  std::vector<SelectedTextQuery> queued_queries_;
  std::optional<std::string> frontmost_ = "org.example.editor";
  std::set<std::string> file_managers_ = {"file-manager"};
  std::set<std::string> terminals_ = {"terminal"};
  OwnSelectionRead own_selection_ = {std::nullopt, "nobody owns it"};
  PasteboardContent content_;
  std::optional<CopyReaction> reaction_;
  int hidden_text_reads_ = 0;
  std::map<char32_t, std::uint16_t> layout_ = {{U'c', 8}};
  std::uint64_t held_flags_ = 0;
  std::optional<std::int64_t> held_until_us_;
  std::map<std::string, int> failures_;
  std::map<std::string, double> stalls_;

  std::vector<std::string> log_lines_;
  std::vector<RecordedEvent> events_;
  int prompts_ = 0;
  int queries_ = 0;
};

// Collects what a function writes on its "standard output".
class CapturedOutput {
 public:
  std::FILE* stream() { return stream_.file(); }
  std::string text() { return stream_.contents(); }

 private:
  testing_support::MemoryStream stream_;
};

// A platform that forwards to `platform`, for code that wants to own the platform it runs on.
std::unique_ptr<Platform> borrow(Platform& platform);

// "[quillpick] " + message, the form in which every log line arrives.
std::string logged(const std::string& message);

}  // namespace quillpick::testing
