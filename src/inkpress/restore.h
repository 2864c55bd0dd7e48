#pragma once
// Deferred restore of the clipboard after a request that pasted text: everything it held before
// (its snapshot: every type, not only the plain text) comes back. The restore runs on a detached
// thread, late enough for the target application to have read the paste, and only when the
// clipboard still holds exactly the pasted text, so that something the user copied in the
// meantime is never overwritten. A restore still due when the process exits is carried out
// then, by the same rule.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "inkpress/platform/platform.h"

namespace inkpress {

struct ClipboardRestoreState {
  std::optional<Snapshot> saved_text;  // what to put back: the clipboard before the paste
  SharedText expected_text;            // what the last paste left on the clipboard (shared with it)
  // The same for the primary selection, when a paste put its text there too; restored by the
  // same rules and at the same time as the clipboard.
  std::optional<Snapshot> saved_primary_text;
  SharedText expected_primary_text;
  // How the restore writes: out of clipboard history when any paste it stands for asked so.
  WriteOptions options{};
  std::uint64_t generation = 0;  // the one restore thread that may act; 0: none
};

// One selection's texts for a schedule: what it held before, and what the paste left there.
struct RestoreTexts {
  Snapshot saved;
  SharedText expected;  // never null
};

// A lock that breaks for good when a thread ends abnormally (an exception unwinding) while
// holding it, so that state left half-written is never used again.
template <class T>
class BreakableLock {
 public:
  class Guard {
   public:
    explicit Guard(BreakableLock& owner)
        : owner_(owner), lock_(owner.mutex_), exceptions_on_entry_(std::uncaught_exceptions()) {}
    ~Guard() {
      if (std::uncaught_exceptions() > exceptions_on_entry_) owner_.broken_ = true;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    bool broken() const { return owner_.broken_; }
    T& value() { return owner_.value_; }

   private:
    BreakableLock& owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_on_entry_;
  };

  // Takes the lock; check broken() before touching value().
  Guard lock() { return Guard(*this); }

 private:
  std::mutex mutex_;
  bool broken_ = false;  // guarded by mutex_
  T value_;
};

// The process's one record. It is never destroyed, so a restore thread still running while the
// process exits never sees it torn down.
extern BreakableLock<ClipboardRestoreState>& CLIPBOARD_RESTORE_STATE;

// Schedules counted from 1; never reset.
extern std::atomic<std::uint64_t> CLIPBOARD_RESTORE_GENERATION;

inline constexpr std::uint64_t kRestoreIdleMs = 650;    // before the record is examined
inline constexpr std::uint64_t kRestoreSettleMs = 250;  // before the clipboard is compared
// How often a writer that finds the clipboard busy looks again.
inline constexpr std::uint64_t kWriteTurnRetryMs = 5;

// The process's turn at writing the clipboard. A request that writes the clipboard holds it from
// before it reads the text to restore until its own restore is scheduled; a restore thread holds
// it from its last look at the newest schedule until its write is done, and so does the restore
// at exit. So a restore never lands between a newer paste's write and that paste's schedule,
// however long either write takes, and the exit never restores beside a restore thread.
// Waiting for the turn goes through the clock (a short retry), never a blocking lock, so it
// runs on virtual time in tests like every other pause.
class ClipboardWriteTurn {
 public:
  explicit ClipboardWriteTurn(Clock& clock);
  ~ClipboardWriteTurn();
  ClipboardWriteTurn(const ClipboardWriteTurn&) = delete;
  ClipboardWriteTurn& operator=(const ClipboardWriteTurn&) = delete;
};

// Records the two texts and starts a detached restore thread. A restore still pending from an
// earlier request keeps what it saved, so a chain of quick pastes restores the clipboard from
// before the first one. `saved_text` stands for a clipboard that held that text alone. `platform`
// must live as long as the process: the thread opens its own clipboard through it and sleeps
// through its clock.
void schedule_clipboard_restore(std::string saved_text, std::string expected_text,
                                Platform& platform);
// The same for the clipboard and the primary selection (Platform::open_primary_selection),
// either of which may have nothing to restore. The restore writes with `options`; one that
// stands for several pastes stays out of clipboard history when any of them asked so.
void schedule_selection_restore(std::optional<RestoreTexts> clipboard,
                                std::optional<RestoreTexts> primary, Platform& platform,
                                WriteOptions options = {});

// Carries out at once, by the same rule, the restore that is still pending or that a restore
// thread has taken and not yet written, so that it does not die with the process: for a process
// about to exit, before its clipboard is handed on (Platform::before_exit). Waits for a restore
// thread that is writing, never for one that sleeps; those find nothing left to do.
void restore_pending_before_exit(Platform& platform);

// Runs `body` on the record with its lock held (for tests and diagnostics). An exception escaping
// `body` breaks the lock, like any abnormal end inside the locked section, and propagates.
void with_clipboard_restore_state(const std::function<void(ClipboardRestoreState&)>& body);

}  // namespace inkpress
