#include "inkpress/sequence.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "common/utf8.h"
#include "common/visit.h"
#include "inkpress/keys.h"
#include "inkpress/paste.h"
#include "inkpress/protocol.h"
#include "inkpress/restore.h"
#include "inkpress/stop.h"

namespace inkpress {
namespace {

// Between the modifiers going down and the key click, and between the click and the modifiers
// coming up, so the application sees the chord settled.
constexpr std::uint64_t kKeySettleMs = 12;

void pause(Clock& clock, std::uint64_t ms) {
  if (ms != 0) clock.sleep_ms(ms);
}

// Whole milliseconds of the clock since `start`.
std::uint64_t ms_since(Clock& clock, std::chrono::system_clock::time_point start) {
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start);
  // A wall clock set back meanwhile spent nothing.
  return static_cast<std::uint64_t>(std::max<std::int64_t>(spent.count(), 0));
}

std::string str(std::string_view s) {
  return std::string(s);
}

// Writes `s` unchanged except for control characters, so a log line stays one line.
void append_printable(std::string& out, std::string_view s) {
  for (char c : s) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      common::utf8::append_u00_escape(out, byte);
    } else {
      out += c;
    }
  }
}

std::string quoted_list(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) out += ", ";
    append_json_string(out, names[i]);
  }
  out += ']';
  return out;
}

std::string byte_count(std::size_t size) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict, GCC bug 105329) when a literal
  // is prepended to a temporary string with operator+.
  std::string text = "<";
  text.append(std::to_string(size)).append(" bytes>");
  return text;
}

// Describes an action for the log. Texts, HTML and image data appear as byte counts only:
// they are the user's content and never reach the log.
struct ActionRenderer {
  std::string operator()(const KeyPress& a) const {
    std::string out = "KeyPress { key: ";
    append_json_string(out, a.key);
    out += ", modifiers: " + quoted_list(a.modifiers);
    out += ", wait_before_ms: " + std::to_string(a.wait_before_ms) + " }";
    return out;
  }
  std::string operator()(const PasteText& a) const {
    return "PasteText { text: " + byte_count(a.text.size()) +
           ", html: " + (a.html ? byte_count(a.html->size()) : str("None")) +
           ", wait_before_ms: " + std::to_string(a.wait_before_ms) + " }";
  }
  std::string operator()(const PasteImage& a) const {
    return "PasteImage { base64_data: " + byte_count(a.base64_data.size()) +
           ", wait_before_ms: " + std::to_string(a.wait_before_ms) + " }";
  }
  std::string operator()(const Wait& a) const {
    return "Wait { ms: " + std::to_string(a.ms) + " }";
  }
};

// The clipboard and the primary selection as one, for a paste whose shortcut may read either:
// both must hold the content, or the paste would insert whatever the other one held before.
class BothSelections final : public Clipboard {
 public:
  BothSelections(Clipboard& clipboard, Clipboard& primary)
      : clipboard_(clipboard), primary_(primary) {}

  Result<std::string> get_text() override { return clipboard_.get_text(); }
  Result<Snapshot> get_snapshot() override { return clipboard_.get_snapshot(); }
  MaybeError set_snapshot(const Snapshot& snapshot, WriteOptions options) override {
    return on_both([&](Clipboard& c) { return c.set_snapshot(snapshot, options); });
  }
  MaybeError set_text(SharedText text, WriteOptions options) override {
    return on_both([&](Clipboard& c) { return c.set_text(text, options); });
  }
  MaybeError set_html(std::string_view html_document, std::string_view alt_text,
                      WriteOptions options) override {
    return on_both([&](Clipboard& c) { return c.set_html(html_document, alt_text, options); });
  }
  MaybeError set_image(const RgbaImage& image, WriteOptions options) override {
    return on_both([&](Clipboard& c) { return c.set_image(image, options); });
  }

 private:
  template <class Set>
  MaybeError on_both(const Set& set) {
    if (auto error = set(clipboard_)) return error;
    if (auto error = set(primary_)) return "primary selection: " + *error;
    return std::nullopt;
  }

  Clipboard& clipboard_;
  Clipboard& primary_;
};

// What the actions of one request share.
struct RequestContext {
  Clipboard& clipboard;
  KeyboardSynthesizer& synthesizer;
  Platform& platform;
  Clock& clock;
  bool restores_text = false;  // whether the request puts earlier texts back afterwards
  // The texts of the last paste_text actions run (of the last one that went to the primary
  // selection too), shared with the selections they were put on.
  SharedText last_pasted_text{};
  SharedText last_primary_text{};
  // Opened at the first paste whose shortcut may read the primary selection.
  std::unique_ptr<Clipboard> primary{};
  std::unique_ptr<Clipboard> both{};
  std::optional<Snapshot> saved_primary_text{};
  // How the restore writes: out of clipboard history once a text paste asked for that.
  WriteOptions restore_options{};
  bool stopped = false;  // a stop request ended the request
  // What the request spent saving the clipboard before its first action, in whole
  // milliseconds: the first pause ran meanwhile, so that much of it has passed already.
  std::uint64_t spent_before_first_pause_ms = 0;
};

// Ends the request when a stop was requested.
MaybeError check_stop(RequestContext& context) {
  if (!stop_requested()) return std::nullopt;
  context.stopped = true;
  return stop_error();
}

// A pause the host asked for (a wait action, wait_before_ms): a stop cuts it short and ends the
// request there. The first one counts from the start of the request.
MaybeError requested_pause(RequestContext& context, std::uint64_t ms) {
  const std::uint64_t spent = std::exchange(context.spent_before_first_pause_ms, 0);
  if (ms > spent) context.clock.interruptible_sleep_ms(ms - spent, stop_interruption());
  return check_stop(context);
}

// What a selection holds, for its restore; nothing when it holds nothing or its text could not
// be read (then nothing is put back).
std::optional<Snapshot> read_snapshot(Clipboard& clipboard) {
  auto snapshot = clipboard.get_snapshot();
  if (!snapshot || snapshot->empty()) return std::nullopt;
  if (!snapshot->text_only()) {
    log_line("Saved for the restore: " + common::clipboard::describe(*snapshot));
  }
  return std::move(snapshot).value();
}

// Where a paste puts its content: the clipboard, and the primary selection as well when the
// paste shortcut may read that (what it held before is saved first, for the restore).
Result<Clipboard*> paste_target(RequestContext& context) {
  if (!context.synthesizer.paste_shortcut_reads_primary()) return &context.clipboard;
  if (!context.both) {
    log_line("Paste shortcut may read the primary selection: the content goes there too");
    auto primary = context.platform.open_primary_selection();
    if (!primary) return fail(primary.error());
    if (context.restores_text) context.saved_primary_text = read_snapshot(**primary);
    context.primary = std::move(primary).value();
    context.both = std::make_unique<BothSelections>(context.clipboard, *context.primary);
  }
  return context.both.get();
}

MaybeError primary_unavailable(std::string_view log_prefix, const std::string& error) {
  error_report(kClipboardError,
               std::string(log_prefix) + ": primary selection unavailable: " + error);
  return "Clipboard: " + error;
}

class KeyPressRun {
 public:
  KeyPressRun(const KeyPress& action, std::uint64_t index, RequestContext& context)
      : action_(action), index_(index), context_(context) {}

  MaybeError run() {
    std::string line = "KeyPress: key=";
    append_printable(line, action_.key);
    line += ", modifiers=" + quoted_list(action_.modifiers);
    log_line(line);
    if (auto error = requested_pause(context_, action_.wait_before_ms)) return error;

    if (auto error = press_modifiers()) return error;
    if (!action_.modifiers.empty()) pause(context_.clock, kKeySettleMs);

    // Looked up as given, untrimmed: a name that passed validation only after trimming fails
    // here, with its modifiers already down (the synthesizer lets them go when discarded).
    const auto key = string_to_key(action_.key);
    if (!key) return validation_error(index_, "key_press", "key", action_.key, "Unknown key");

    log_line("Clicking key: " + key_log_name(*key));
    MaybeError click_error = context_.synthesizer.click(*key);
    if (click_error) error_report(kKeyPressError, "Key click failed: " + *click_error);

    if (!action_.modifiers.empty()) {
      pause(context_.clock, kKeySettleMs);
      if (auto error = release_modifiers()) return error;
    }
    if (click_error) return click_error;
    log_line("KeyPress completed");
    return std::nullopt;
  }

 private:
  Result<NamedKey> modifier(const std::string& name) const {
    if (auto key = string_to_modifier(name)) return *key;
    return fail(validation_error(index_, "key_press", "modifiers", name, "Unknown modifier"));
  }

  MaybeError press_modifiers() {
    for (const auto& name : action_.modifiers) {
      auto key = modifier(name);
      if (!key) return key.error();
      log_line("Pressing modifier: " + key_log_name(key.value()));
      if (auto error = context_.synthesizer.press(key.value())) {
        error_report(kKeyPressError, "Modifier press failed: " + *error);
        return error;
      }
    }
    return std::nullopt;
  }

  MaybeError release_modifiers() {
    for (auto it = action_.modifiers.rbegin(); it != action_.modifiers.rend(); ++it) {
      auto key = modifier(*it);
      if (!key) return key.error();
      log_line("Releasing modifier: " + key_log_name(key.value()));
      if (auto error = context_.synthesizer.release(key.value())) {
        error_report(kKeyPressError, "Modifier release failed: " + *error);
        return error;
      }
    }
    return std::nullopt;
  }

  const KeyPress& action_;
  std::uint64_t index_;
  RequestContext& context_;
};

struct ActionRunner {
  std::uint64_t index;
  RequestContext& context;

  MaybeError operator()(const KeyPress& action) const {
    return KeyPressRun(action, index, context).run();
  }
  MaybeError operator()(PasteText& action) const {
    if (auto error = requested_pause(context, action.wait_before_ms)) return error;
    auto target = paste_target(context);
    if (!target) return primary_unavailable("paste_text", target.error());
    // Moved, not copied: a text of megabytes costs nothing more on its way to the clipboard.
    auto text = std::make_shared<const std::string>(std::move(action.text));
    // Recorded before the paste: even a failed paste may have changed the clipboard.
    context.last_pasted_text = text;
    if (*target != &context.clipboard) context.last_primary_text = text;
    const WriteOptions options{.exclude_from_history = action.exclude_from_history};
    context.restore_options.exclude_from_history |= options.exclude_from_history;
    const auto session = context.platform.lock_session();
    return paste_text(text, action.html, options, **target, context.synthesizer, context.clock);
  }
  MaybeError operator()(PasteImage& action) const {
    if (auto error = requested_pause(context, action.wait_before_ms)) return error;
    auto target = paste_target(context);
    if (!target) return primary_unavailable("paste_image", target.error());
    const auto session = context.platform.lock_session();
    // Handed over, so that the text is freed as soon as it is decoded.
    return paste_image(std::move(action.base64_data),
                       WriteOptions{.exclude_from_history = action.exclude_from_history}, **target,
                       context.synthesizer, context.clock);
  }
  MaybeError operator()(const Wait& action) const { return requested_pause(context, action.ms); }
};

// The clipboard comes back after a text paste, never after an image paste.
bool restores_clipboard(const std::vector<SequenceAction>& actions) {
  const auto has = [&actions](auto predicate) {
    return std::any_of(actions.begin(), actions.end(), predicate);
  };
  return has([](const SequenceAction& a) { return std::holds_alternative<PasteText>(a); }) &&
         !has([](const SequenceAction& a) { return std::holds_alternative<PasteImage>(a); });
}

bool writes_clipboard(const std::vector<SequenceAction>& actions) {
  return std::any_of(actions.begin(), actions.end(), [](const SequenceAction& a) {
    return std::holds_alternative<PasteText>(a) || std::holds_alternative<PasteImage>(a);
  });
}

std::optional<RestoreTexts> restore_texts(std::optional<Snapshot>& saved,
                                          const SharedText& expected) {
  if (!saved || !expected) return std::nullopt;
  return RestoreTexts{std::move(*saved), expected};
}

void schedule_restore(std::optional<Snapshot> saved_text, RequestContext& context) {
  auto clipboard = restore_texts(saved_text, context.last_pasted_text);
  auto primary = restore_texts(context.saved_primary_text, context.last_primary_text);
  if (clipboard || primary) {
    schedule_selection_restore(std::move(clipboard), std::move(primary), context.platform,
                               context.restore_options);
  }
}

// Runs the actions in order until one fails or a stop ends the request.
MaybeError run_each_action(std::vector<SequenceAction>& actions, RequestContext& context) {
  const std::uint64_t total = actions.size();
  for (std::uint64_t i = 0; i < total; ++i) {
    MaybeError error = check_stop(context);
    if (!error) {
      log_line("Executing action " + std::to_string(i) + ": " +
               common::visit(ActionRenderer{}, actions[i]));
      error = common::visit(ActionRunner{i, context}, actions[i]);
    }
    if (error && context.stopped) log_line(*error + " at action " + std::to_string(i));
    if (error) return error;
    send_message(Progress{i, total});
  }
  return std::nullopt;
}

MaybeError run_actions(std::vector<SequenceAction>& actions, Clipboard& clipboard,
                       KeyboardSynthesizer& synthesizer, Platform& platform) {
  std::optional<ClipboardWriteTurn> write_turn;
  if (writes_clipboard(actions)) write_turn.emplace(platform.clock());
  const bool restores = restores_clipboard(actions);
  const auto started = platform.clock().now();
  std::optional<Snapshot> saved;
  if (restores) {
    // Another of our processes may be in the middle of a copy (clipboard cleared, or holding
    // the copied selection): wait for it to put the user's content back before saving it.
    const auto session = platform.lock_session();
    saved = read_snapshot(clipboard);
  }
  RequestContext context{.clipboard = clipboard,
                         .synthesizer = synthesizer,
                         .platform = platform,
                         .clock = platform.clock(),
                         .restores_text = restores};
  // Saving a large clipboard (an image of megabytes) takes time; the first action's pause
  // runs meanwhile rather than after it, so the paste is not later for it.
  if (restores) context.spent_before_first_pause_ms = ms_since(platform.clock(), started);
  MaybeError error = run_each_action(actions, context);
  // A stopped request was cut short, not failed: what the pastes it typed replaced comes back
  // as after the whole request (at the exit that follows, at the latest).
  if (!error || context.stopped) schedule_restore(std::move(saved), context);
  return error;
}

}  // namespace

MaybeError execute_sequence(std::vector<SequenceAction> actions, Platform& platform) {
  log_line("Starting execute_sequence with " + std::to_string(actions.size()) + " actions");
  if (auto error = validate_actions(actions)) return error;

  log_line("Creating clipboard...");
  auto clipboard = platform.open_clipboard();
  if (!clipboard) {
    log_line("Clipboard creation failed: " + clipboard.error());
    return "Clipboard error: " + clipboard.error();
  }
  log_line("Clipboard created successfully");

  const std::string name(kSynthesizerLogName);
  log_line("Creating " + name + "...");
  auto synthesizer = platform.create_synthesizer();
  if (!synthesizer) {
    log_line(name + " creation failed: " + synthesizer.error() +
             " - this usually means Accessibility permission is not granted");
    return synthesizer.error();
  }
  log_line(name + " created successfully");

  MaybeError result = run_actions(actions, **clipboard, **synthesizer, platform);
  // The synthesizer goes first, letting go of any key still held, then the clipboard handle.
  synthesizer.value().reset();
  clipboard.value().reset();
  return result;
}

}  // namespace inkpress
