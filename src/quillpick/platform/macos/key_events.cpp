#include "quillpick/platform/macos/key_events.h"

namespace quillpick::mac {
namespace {

constexpr const char* kNoSingleKeys = "quillpick types no single keys on macOS";

}  // namespace

common::MaybeError EventKeyboard::press(const common::Key&) {
  return std::string(kNoSingleKeys);
}

common::MaybeError EventKeyboard::release(const common::Key&) {
  return std::string(kNoSingleKeys);
}

common::CopyShortcutResult EventKeyboard::send_copy_shortcut() {
  const std::unique_ptr<KeyEventSource> source = events_.create_event_source();
  // The key that types "c" in the current layout: a fixed key position would send another
  // shortcut on layouts such as Dvorak.
  const std::uint16_t key = events_.key_code_for_character(U'c').value_or(common::kMacKeyCodeC);
  const std::unique_ptr<KeyEvent> down = events_.create_key_event(source.get(), key, true);
  if (!down) return common::CopyShortcutResult::KeyDownFailed;
  events_.set_flags(*down, common::kFlagCommand);
  events_.post(*down);
  const std::unique_ptr<KeyEvent> up = events_.create_key_event(source.get(), key, false);
  if (!up) return common::CopyShortcutResult::KeyUpFailed;
  events_.set_flags(*up, common::kFlagCommand);
  events_.post(*up);
  return common::CopyShortcutResult::Sent;
}

}  // namespace quillpick::mac
