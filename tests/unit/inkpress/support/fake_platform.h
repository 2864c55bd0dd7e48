#pragma once
// In-memory stand-in for inkpress's platform: a virtual clock that never sleeps for real, a
// clipboard and a keyboard synthesizer that record every write and key event with its virtual
// time, and failure injection for every operation.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "inkpress/platform/platform.h"

namespace inkpress::testing {

// Virtual time in milliseconds since the start of the test. Sleeping advances it at once.
//
// An interruptible sleep ends at once when its interruption is raised already, and otherwise at
// the first background wake-up (see below) after which it is raised: a background thread that
// raises it at a virtual time cuts the driver's sleep short there. Background threads' own
// interruptible sleeps run to their end.
//
// Background threads: after control_background_threads(), only the thread that called it (the
// driver, normally the test) moves time. A sleep on the driver advances time as before; a sleep
// on any other thread blocks until virtual time reaches its end. Whenever time moves past the end
// of a background sleep, the driver stops there and waits (up to a real-time limit) until every
// thread it woke has gone back to sleep or ended, so background work happens at an exact virtual
// time and in a fixed order relative to the driver. A background thread that has been started
// but has not yet begun its first sleep is unknown to the clock: wait for it with
// wait_for_background_sleepers() before moving time on.
//
// A text paste schedules a deferred clipboard restore, whose thread uses the platform, when the
// clipboard held plain text before the paste (it holds none at the start). A test that lets that
// happen calls control_background_threads() first and lets the restore run out (advance_ms past
// 900 ms) before the FakePlatform goes away.
class VirtualClock final : public Clock {
 public:
  // 2026-01-01 12:00:00.000 UTC, so log timestamps are predictable.
  static constexpr std::int64_t kStartEpochMs = 1767268800000;
  // How long (real time) the driver waits for a woken thread, or for sleepers, before giving up.
  static constexpr std::chrono::milliseconds kRealTimeLimit{10000};

  VirtualClock();
  ~VirtualClock() override;

  // Virtual time moves in whole milliseconds, the unit of every pause inkpress makes.
  void sleep(std::chrono::microseconds span) override;
  std::chrono::system_clock::time_point now() override;
  bool interruptible_sleep(std::chrono::microseconds span,
                           const common::Interruption& interruption) override;

  std::uint64_t elapsed_ms() const;
  // Every sleep taken, in order (including zero-length ones if a caller makes them), with the
  // span asked for, also when an interruption ended it early.
  std::vector<std::uint64_t> sleeps() const;
  // Moves the wall clock (e.g. before the epoch); virtual elapsed time is unaffected.
  void set_epoch_ms(std::int64_t epoch_ms);

  // Makes the calling thread the driver (see above).
  void control_background_threads();
  // Moves time on by `ms` without recording a sleep, running background work that falls due.
  // Returns false if a woken thread did not settle within the real-time limit.
  bool advance_ms(std::uint64_t ms);
  // Waits until at least `count` background threads are asleep; false after the time limit.
  bool wait_for_background_sleepers(std::size_t count,
                                    std::chrono::milliseconds limit = kRealTimeLimit);
  std::size_t background_sleepers() const;

  struct Shared;

 private:
  void sleep_until_interrupted(std::chrono::microseconds span,
                               const common::Interruption* interruption);

  std::shared_ptr<Shared> shared_;
};

// Requests a stop from a thread of its own, as a signal would, once virtual time reaches
// `at_ms` (at once when it is there already); the clock must control background threads.
// Destroyed, it moves time on to `at_ms` if it has not got there, and forgets the stop.
class StopAt {
 public:
  StopAt(VirtualClock& clock, std::uint64_t at_ms, std::string cause = "SIGTERM");
  ~StopAt();
  StopAt(const StopAt&) = delete;
  StopAt& operator=(const StopAt&) = delete;

 private:
  VirtualClock& clock_;
  std::uint64_t at_ms_;
  std::thread thread_;
};

struct ClipboardContent {
  std::optional<std::string> text;
  std::optional<std::string> html;
  std::optional<RgbaImage> image;
  // Types other than these three, as another program (or a restore) put them: name and bytes.
  std::vector<std::pair<std::string, std::string>> forms = {};
};

struct RecordedEvent {
  std::uint64_t at_ms;
  // e.g. "key_down Command", "key_up v", "set_text 5", "set_html 40/5"; a write that stays out
  // of clipboard history ends in " exclude_from_history".
  std::string what;
};

// Operation names accepted by FakePlatform::inject_failure: "open_clipboard", "get_text",
// "get_snapshot", "set_text", "set_html", "set_image", "set_snapshot", "create_synthesizer",
// "press", "release", "click".
//
// A snapshot of the fake's content holds its text under "UTF8_STRING", its HTML as "text/html",
// its image as "image/png" (bytes "<png WxH>") and its other forms as they are; putting one back
// makes those the content again (recorded as "set_snapshot TEXT_BYTES+OTHER_TYPES").
class FakePlatform final : public Platform {
 public:
  FakePlatform();
  ~FakePlatform() override;

  Result<std::unique_ptr<Clipboard>> open_clipboard() override;
  Result<std::unique_ptr<KeyboardSynthesizer>> create_synthesizer() override;
  Result<std::unique_ptr<Clipboard>> open_primary_selection() override;
  Clock& clock() override { return clock_; }
  VirtualClock& virtual_clock() { return clock_; }

  // The next `times` calls of `operation` fail with `error` (times < 0: every call).
  void inject_failure(const std::string& operation, const std::string& error, int times = -1);
  // Lets `successes` calls of `operation` pass, then fails the `times` calls after them.
  void inject_failure_after(const std::string& operation, int successes, const std::string& error,
                            int times = 1);
  // Lets operation succeed again.
  void heal(const std::string& operation);
  // How often `operation` (a name as for inject_failure) has been called, failed calls included.
  int calls(const std::string& operation) const;

  // The system clipboard as the fake sees it.
  ClipboardContent clipboard() const;
  void set_clipboard(ClipboardContent content);
  // The primary selection; its operations are named "primary get_text", "primary set_text", ...
  ClipboardContent primary_selection() const;
  void set_primary_selection(ClipboardContent content);
  // Whether the synthesizers' paste shortcut reads the primary selection (false by default).
  void set_paste_reads_primary(bool reads);
  bool paste_reads_primary() const;
  // Another program writes plain text (recorded as "external_set_text N").
  void external_set_text(const std::string& text);

  // From now on a snapshot read takes `ms` of virtual time (a large clipboard).
  void delay_snapshot_reads(std::uint64_t ms);
  std::uint64_t snapshot_read_delay_ms() const;

  // From now on a set_text made on any thread but the caller's takes `ms` of virtual time
  // before its text is on the clipboard (a large write that has not taken ownership yet).
  void delay_background_writes(std::uint64_t ms);
  std::uint64_t background_write_delay_ms() const;

  std::vector<RecordedEvent> events() const;
  std::vector<std::string> event_names() const;  // events without times
  // Keys the synthesizers currently hold down.
  std::vector<std::string> held_keys() const;
  int open_clipboards() const;

  // Used by the fake components.
  std::optional<std::string> take_failure(const std::string& operation);
  void record(std::string what);
  void set_content(ClipboardContent content);
  void note_held(const std::string& key, bool down);
  void note_clipboard_closed();

 private:
  struct Injected {
    std::string error;
    int remaining;
    int successes_first = 0;
  };
  mutable std::mutex mutex_;
  VirtualClock clock_;
  ClipboardContent content_;
  ClipboardContent primary_;
  bool paste_reads_primary_ = false;
  std::map<std::string, Injected> failures_;
  std::map<std::string, int> calls_;
  std::vector<RecordedEvent> events_;
  std::vector<std::string> held_;
  int open_clipboards_ = 0;
  std::uint64_t background_write_ms_ = 0;
  std::uint64_t snapshot_read_ms_ = 0;
  std::thread::id writes_undelayed_on_;
};

// Readable name of a key: named keys by name ("Command"), ASCII characters as themselves.
std::string key_name(const Key& key);

}  // namespace inkpress::testing
