#include "common/windows/key_sender.h"

#include <windows.h>

#include <algorithm>

#include "common/utf8.h"
#include "common/windows/applications.h"
#include "common/windows/foreground.h"
#include "common/windows/virtual_keys.h"

namespace common::windows {
namespace {

static_assert(kVkBack == VK_BACK && kVkTab == VK_TAB && kVkReturn == VK_RETURN &&
              kVkEscape == VK_ESCAPE && kVkSpace == VK_SPACE && kVkPrior == VK_PRIOR &&
              kVkNext == VK_NEXT && kVkEnd == VK_END && kVkHome == VK_HOME && kVkLeft == VK_LEFT &&
              kVkUp == VK_UP && kVkRight == VK_RIGHT && kVkDown == VK_DOWN &&
              kVkInsert == VK_INSERT && kVkDelete == VK_DELETE && kVkC == 'C' &&
              kVkLWin == VK_LWIN && kVkF1 == VK_F1 && kVkLShift == VK_LSHIFT &&
              kVkLControl == VK_LCONTROL && kVkLMenu == VK_LMENU);

HKL layout_handle(std::uint32_t layout) {
  // Keyboard layout handles carry their value in the low 32 bits, sign-extended.
  return reinterpret_cast<HKL>(static_cast<std::intptr_t>(static_cast<std::int32_t>(layout)));
}

bool is_down(int vk) {
  return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

}  // namespace

std::unique_ptr<KeySender> SendInputKeySender::create() {
  return std::unique_ptr<KeySender>(new SendInputKeySender());
}

std::uint32_t SendInputKeySender::current_layout() {
  DWORD thread = 0;
  if (HWND window = GetForegroundWindow()) thread = GetWindowThreadProcessId(window, nullptr);
  layout_ = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(GetKeyboardLayout(thread)));
  return layout_;
}

Result<KeyChord> SendInputKeySender::chord_for(const Key& key, std::uint32_t layout,
                                               const std::vector<HeldKey>& held) {
  if (const auto* character = std::get_if<CharacterKey>(&key)) {
    if (character->character == U'v' && terminal_paste_ &&
        holds(held, Key{NamedKey::ShortcutModifier})) {
      return KeyChord{{to_keycode({kVkInsert, true})}, std::nullopt};
    }
    const char32_t c = character->character;
    const SHORT scan = c < 0x10000 ? VkKeyScanExW(static_cast<WCHAR>(c), layout_handle(layout))
                                   : static_cast<SHORT>(-1);
    auto keys = keys_for_character_scan(scan, held_modifiers());
    if (!keys) return fail(not_in_layout("the character " + utf8::describe_character(c)));
    KeyChord chord;
    for (const VirtualKey& virtual_key : *keys) chord.keycodes.push_back(to_keycode(virtual_key));
    return chord;
  }
  const NamedKey named = std::get<NamedKey>(key);
  if (named == NamedKey::ShortcutModifier) return shortcut_modifier_chord();
  auto virtual_key = virtual_key_for(named);
  if (!virtual_key) return fail("simulating input failed: (no virtual key for this key)");
  return KeyChord{{to_keycode(*virtual_key)}, std::nullopt};
}

Result<KeyChord> SendInputKeySender::shortcut_modifier_chord() {
  const auto application = foreground_application_id();
  terminal_paste_ = application && is_terminal_application(*application);
  return KeyChord{{to_keycode({terminal_paste_ ? kVkLShift : kVkLControl, false})}, std::nullopt};
}

bool SendInputKeySender::send_key(Keycode keycode, bool down) {
  const VirtualKey key = from_keycode(keycode);
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key.vk;
  input.ki.wScan =
      static_cast<WORD>(MapVirtualKeyExW(key.vk, MAPVK_VK_TO_VSC, layout_handle(layout_)));
  input.ki.dwFlags = (key.extended ? KEYEVENTF_EXTENDEDKEY : 0) | (down ? 0 : KEYEVENTF_KEYUP);
  // Nothing tells a key refused by a window of higher integrity from one sent: SendInput
  // counts both as inserted.
  return SendInput(1, &input, sizeof input) == 1;
}

Keycode SendInputKeySender::c_key_position() {
  return to_keycode({kVkC, false});
}

std::uint64_t SendInputKeySender::held_modifiers() {
  std::uint64_t flags = 0;
  if (is_down(VK_SHIFT)) flags |= kFlagShift;
  if (is_down(VK_CONTROL)) flags |= kFlagControl;
  if (is_down(VK_MENU)) flags |= kFlagOption;
  if (is_down(VK_LWIN) || is_down(VK_RWIN)) flags |= kFlagCommand;
  return flags;
}

}  // namespace common::windows
