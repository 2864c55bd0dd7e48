#include "inkpress/paste_shortcut.h"

#include <string>

#include "inkpress/protocol.h"

namespace inkpress {
namespace {

constexpr Key kShortcutModifier = NamedKey::ShortcutModifier;
constexpr Key kPasteLetter = CharacterKey{U'v'};

std::string prefixed(std::string_view prefix, std::string_view message) {
  std::string line(prefix);
  line += ": ";
  line += message;
  return line;
}

void pause(Clock& clock, std::uint64_t ms) {
  if (ms != 0) clock.sleep_ms(ms);
}

}  // namespace

MaybeError press_paste_shortcut(std::string_view log_prefix, const PasteShortcutWaits& waits,
                                KeyboardSynthesizer& synthesizer, Clock& clock) {
  pause(clock, waits.after_clipboard_set);

  log_line(prefixed(log_prefix, "pressing command key..."));
  if (auto error = synthesizer.press(kShortcutModifier)) {
    error_report(kKeyPressError, prefixed(log_prefix, "command key press failed: ") + *error);
    return error;
  }

  pause(clock, waits.before_click);
  log_line(prefixed(log_prefix, "pressing V..."));
  MaybeError click_error = synthesizer.click(kPasteLetter);
  if (click_error) {
    error_report(kKeyPressError, prefixed(log_prefix, "V click failed: ") + *click_error);
  }

  // The modifier comes up even after a failed click, so the application is not left with it
  // held down.
  pause(clock, waits.before_release);
  log_line(prefixed(log_prefix, "releasing command key..."));
  if (auto error = synthesizer.release(kShortcutModifier)) {
    error_report(kKeyPressError, prefixed(log_prefix, "command key release failed: ") + *error);
    return error;
  }
  if (click_error) return click_error;

  pause(clock, waits.after_release);
  log_line(prefixed(log_prefix, "completed successfully"));
  return std::nullopt;
}

}  // namespace inkpress
