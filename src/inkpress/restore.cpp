#include "inkpress/restore.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "inkpress/protocol.h"

namespace inkpress {

BreakableLock<ClipboardRestoreState>& CLIPBOARD_RESTORE_STATE =
    *new BreakableLock<ClipboardRestoreState>();

std::atomic<std::uint64_t> CLIPBOARD_RESTORE_GENERATION{0};

namespace {

std::mutex& write_turn_mutex() {
  static auto* mutex = new std::mutex;  // never destroyed, like the record
  return *mutex;
}

struct TakenTexts {
  std::optional<RestoreTexts> clipboard;
  std::optional<RestoreTexts> primary;
  WriteOptions options;
};

std::optional<RestoreTexts> take_pair(std::optional<Snapshot>& saved, SharedText& expected) {
  if (!saved || !expected) return std::nullopt;
  return RestoreTexts{std::move(*saved), std::move(expected)};
}

// A newer request scheduled after `texts` were taken from the record: that request saved the
// selection while the older paste was still on it, so the text from before the chain goes to its
// record instead.
void hand_over_to_newer_schedule(TakenTexts& texts, ClipboardRestoreState& state) {
  state.options.exclude_from_history |= texts.options.exclude_from_history;
  if (texts.clipboard && state.saved_text) state.saved_text = std::move(texts.clipboard->saved);
  if (texts.primary && state.saved_primary_text) {
    state.saved_primary_text = std::move(texts.primary->saved);
  }
}

// What a restore thread took from the record and has not claimed for writing yet, kept where
// the restore at exit finds it too. Touched only with the record's lock held; never destroyed,
// like the record.
struct InFlightRestore {
  std::uint64_t generation;
  TakenTexts texts;
};
std::optional<InFlightRestore>& in_flight_restore() {
  static auto* slot = new std::optional<InFlightRestore>;
  return *slot;
}

// Takes the record into flight if this thread's schedule is still the newest; ends the chain
// either way. False when there is nothing to restore.
bool take_record(std::uint64_t generation) {
  auto guard = CLIPBOARD_RESTORE_STATE.lock();
  if (guard.broken()) {
    log_line("WARNING: Could not lock clipboard restore state during deferred restore");
    return false;
  }
  ClipboardRestoreState& state = guard.value();
  if (state.generation != generation) return false;  // a newer schedule took over
  // An older restore of the chain still in flight: this one stands for it.
  auto& in_flight = in_flight_restore();
  if (in_flight) hand_over_to_newer_schedule(in_flight->texts, state);
  in_flight.reset();
  TakenTexts taken{take_pair(state.saved_text, state.expected_text),
                   take_pair(state.saved_primary_text, state.expected_primary_text), state.options};
  state = ClipboardRestoreState{};
  if (!taken.clipboard && !taken.primary) return false;
  in_flight = InFlightRestore{generation, std::move(taken)};
  return true;
}

// The texts in flight for `generation`, to be written now. Called with the write turn held, when
// any newer schedule is in the record already (a request schedules before it gives the turn
// back): then they stay in flight, for the newer schedule's take to stand for them. Nothing as
// well when the restore at exit claimed them.
std::optional<TakenTexts> claim_in_flight(std::uint64_t generation) {
  auto guard = CLIPBOARD_RESTORE_STATE.lock();
  if (guard.broken()) return std::nullopt;
  auto& in_flight = in_flight_restore();
  if (!in_flight || in_flight->generation != generation) return std::nullopt;
  if (CLIPBOARD_RESTORE_GENERATION.load() != generation) return std::nullopt;
  TakenTexts texts = std::move(in_flight->texts);
  in_flight.reset();
  return texts;
}

// `what` names the selection in the log ("clipboard", "primary selection").
void restore_if_unchanged(RestoreTexts& texts, const std::string& what, WriteOptions options,
                          Result<std::unique_ptr<Clipboard>> clipboard) {
  if (!clipboard) {
    log_line("WARNING: Deferred " + what +
             " restore failed to create clipboard: " + clipboard.error());
    return;
  }
  auto current = (*clipboard)->get_text();
  if (!current) {
    log_line("Deferred " + what + " restore could not read current " + what +
             " text: " + current.error());
    return;
  }
  if (current.value() != *texts.expected) {
    log_line("Skipping deferred " + what + " restore: " + what +
             " changed (current_len=" + std::to_string(current.value().size()) +
             ", expected_len=" + std::to_string(texts.expected->size()) + ")");
    return;
  }
  // A clipboard that held text alone gets it back as a text of ours, as before snapshots.
  const Snapshot& saved = texts.saved;
  const bool text_only = saved.text_only();
  if (auto error = text_only ? (*clipboard)->set_text(saved.text, options)
                             : (*clipboard)->set_snapshot(saved, options)) {
    error_report(kClipboardError, "Deferred " + what + " restore failed: " + *error);
    return;
  }
  const std::string restored = text_only ? std::to_string(saved.text->size()) + " chars"
                                         : common::clipboard::describe(saved);
  log_line("Deferred " + what + " restore completed (restored " + restored + " after idle window)");
}

void restore_if_unchanged(TakenTexts& texts, Platform& platform) {
  if (texts.clipboard) {
    restore_if_unchanged(*texts.clipboard, "clipboard", texts.options, platform.open_clipboard());
  }
  if (texts.primary) {
    restore_if_unchanged(*texts.primary, "primary selection", texts.options,
                         platform.open_primary_selection());
  }
}

void run_restore_thread(std::uint64_t generation, Platform& platform) {
  // An exception ends this thread only (breaking the lock if it held it), never the process.
  try {
    Clock& clock = platform.clock();
    clock.sleep_ms(kRestoreIdleMs);
    if (!take_record(generation)) return;
    clock.sleep_ms(kRestoreSettleMs);
    // From here to the end of the write no request of ours touches the clipboard, and a request
    // that pasted meanwhile has scheduled already: the newest schedule decides.
    ClipboardWriteTurn turn(clock);
    auto texts = claim_in_flight(generation);
    if (!texts) return;
    // Nor does another of our processes: a copy in progress there empties the clipboard and
    // then puts back what it found, and the comparison below must see neither half-way state.
    const auto session = platform.lock_session();
    restore_if_unchanged(*texts, platform);
  } catch (...) {
  }
}

// A pending restore keeps its text: this request read the selection while it still held the
// earlier paste, which is not what the user had.
void record_pair(std::optional<RestoreTexts>& texts, std::optional<Snapshot>& saved,
                 SharedText& expected) {
  if (!texts) return;
  if (!saved) saved = std::move(texts->saved);
  expected = std::move(texts->expected);
}

// Records the texts; false when the lock is broken and nothing may be scheduled.
bool record_schedule(std::optional<RestoreTexts>& clipboard, std::optional<RestoreTexts>& primary,
                     WriteOptions options, std::uint64_t generation) {
  auto guard = CLIPBOARD_RESTORE_STATE.lock();
  if (guard.broken()) {
    log_line("WARNING: Could not lock clipboard restore state to schedule restore");
    return false;
  }
  ClipboardRestoreState& state = guard.value();
  record_pair(clipboard, state.saved_text, state.expected_text);
  record_pair(primary, state.saved_primary_text, state.expected_primary_text);
  state.options.exclude_from_history |= options.exclude_from_history;
  state.generation = generation;
  return true;
}

}  // namespace

void schedule_clipboard_restore(std::string saved_text, std::string expected_text,
                                Platform& platform) {
  schedule_selection_restore(
      RestoreTexts{Snapshot::of_text(std::move(saved_text), common::clipboard::kPlainTextReadOrder),
                   std::make_shared<const std::string>(std::move(expected_text))},
      std::nullopt, platform);
}

void schedule_selection_restore(std::optional<RestoreTexts> clipboard,
                                std::optional<RestoreTexts> primary, Platform& platform,
                                WriteOptions options) {
  const std::uint64_t generation = ++CLIPBOARD_RESTORE_GENERATION;
  if (!record_schedule(clipboard, primary, options, generation)) return;
  try {
    std::thread(run_restore_thread, generation, std::ref(platform)).detach();
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "[inkpress] failed to spawn thread: %s\n", error.what());
    std::fflush(stderr);
    std::abort();
  }
}

ClipboardWriteTurn::ClipboardWriteTurn(Clock& clock) {
  while (!write_turn_mutex().try_lock()) clock.sleep_ms(kWriteTurnRetryMs);
}

ClipboardWriteTurn::~ClipboardWriteTurn() {
  write_turn_mutex().unlock();
}

void restore_pending_before_exit(Platform& platform) {
  try {
    // As the newest schedule's restore thread would, without its sleeps: a restore thread that
    // is writing holds the turn, and one that has yet to claim its texts finds them gone.
    ClipboardWriteTurn turn(platform.clock());
    const std::uint64_t newest = CLIPBOARD_RESTORE_GENERATION.load();
    take_record(newest);
    auto texts = claim_in_flight(newest);
    if (!texts) return;
    log_line("Restoring the clipboard now: the process is about to exit");
    const auto session = platform.lock_session();
    restore_if_unchanged(*texts, platform);
  } catch (...) {
  }
}

void with_clipboard_restore_state(const std::function<void(ClipboardRestoreState&)>& body) {
  auto guard = CLIPBOARD_RESTORE_STATE.lock();
  body(guard.value());
}

}  // namespace inkpress
