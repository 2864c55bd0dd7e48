#pragma once
// A keymap of an evdev pc105 keyboard with the given XKB layouts ("us", "ru,us"), as a desktop
// without a seat keyboard would give it, for the tests of key lookup.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "common/wayland/keymap.h"

namespace common::wayland {

inline std::shared_ptr<Keymap> keymap_for(const char* layout) {
  setenv("XKB_DEFAULT_RULES", "evdev", 1);
  setenv("XKB_DEFAULT_MODEL", "pc105", 1);
  setenv("XKB_DEFAULT_LAYOUT", layout, 1);
  unsetenv("XKB_DEFAULT_VARIANT");
  unsetenv("XKB_DEFAULT_OPTIONS");
  auto keymap = Keymap::from_environment();
  EXPECT_TRUE(keymap) << keymap.error();
  return keymap ? *keymap : nullptr;
}

}  // namespace common::wayland
