#include "common/keyboard/keyboard.h"

namespace common {

CopyShortcutResult Keyboard::copy_with(NamedKey modifier) {
  const Key held{modifier};
  if (press(held)) return CopyShortcutResult::KeyDownFailed;
  const Key c{CharacterKey{U'c'}};
  if (press(c)) {
    release(held);
    return CopyShortcutResult::KeyDownFailed;
  }
  bool released = !release(c);
  released = !release(held) && released;
  return released ? CopyShortcutResult::Sent : CopyShortcutResult::KeyUpFailed;
}

}  // namespace common
