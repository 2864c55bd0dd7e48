#pragma once
// Keymaps of named layouts for the Wayland unit tests, compiled as the environment names them
// (evdev rules, a pc105 keyboard).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "common/wayland/keymap.h"

namespace common::wayland::test_support {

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

}  // namespace common::wayland::test_support
