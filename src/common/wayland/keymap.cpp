#include "common/wayland/keymap.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/unique_fd.h"
#include "common/utf8.h"
#include "common/wayland/connection.h"

namespace common::wayland {
namespace {

struct KeymapEvent {
  bool received = false;
  std::string text;
};

void on_keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
               std::uint32_t size) {
  const UniqueFd owned(fd);
  auto* event = static_cast<KeymapEvent*>(data);
  event->received = true;
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) {
      // The compositor counts the terminating NUL in the size.
      const char* text = static_cast<const char*>(mapped);
      event->text.assign(text, strnlen(text, size));
      munmap(mapped, size);
    }
  }
}
void on_enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void on_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void on_key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void on_modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                  std::uint32_t) {}
void on_repeat_info(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

constexpr wl_keyboard_listener kKeyboardListener = {on_keymap, on_enter,     on_leave,
                                                    on_key,    on_modifiers, on_repeat_info};

std::string seat_keymap_text(Connection& connection) {
  if (connection.seat() == nullptr || !connection.seat_has_keyboard()) return {};
  KeymapEvent event;
  wl_keyboard* keyboard = wl_seat_get_keyboard(connection.seat());
  wl_keyboard_add_listener(keyboard, &kKeyboardListener, &event);
  // The compositor sends the keymap right after the keyboard object is made, if its seat has
  // an active keyboard at all (after the last one typing went away it may have none).
  connection.roundtrip(deadline_in(std::chrono::milliseconds(500)));
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(keyboard)) >= 3) {
    wl_keyboard_release(keyboard);
  } else {
    wl_keyboard_destroy(keyboard);
  }
  return event.text;
}

}  // namespace

Keymap::Keymap(xkb_context* context, xkb_keymap* keymap, std::string text)
    : context_(context), keymap_(keymap), text_(std::move(text)) {}

Keymap::~Keymap() {
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

Result<std::shared_ptr<Keymap>> Keymap::from_string(const std::string& text) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return fail("cannot start xkbcommon");
  xkb_keymap* keymap = xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    xkb_context_unref(context);
    return fail("the keyboard layout cannot be compiled");
  }
  return std::shared_ptr<Keymap>(new Keymap(context, keymap, text));
}

Result<std::shared_ptr<Keymap>> Keymap::from_environment() {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return fail("cannot start xkbcommon");
  // Without names xkbcommon reads XKB_DEFAULT_RULES/MODEL/LAYOUT/VARIANT/OPTIONS.
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    xkb_context_unref(context);
    return fail("the keyboard layout named by XKB_DEFAULT_* cannot be compiled");
  }
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  std::string keymap_text = text != nullptr ? text : "";
  std::free(text);
  return std::shared_ptr<Keymap>(new Keymap(context, keymap, std::move(keymap_text)));
}

Result<std::shared_ptr<Keymap>> Keymap::for_seat(Connection& connection) {
  // Compiling a keymap takes longer than the rest of making a keyboard; the seat's keymap
  // rarely changes between requests, so the last one compiled is kept.
  static std::mutex mutex;
  static std::shared_ptr<Keymap> last;
  const std::string text = seat_keymap_text(connection);
  std::lock_guard lock(mutex);
  if (!text.empty()) {
    if (last && last->text() == text) return last;
    // A keymap the seat sends but xkbcommon cannot compile falls back to the environment's.
    if (auto keymap = from_string(text)) return last = std::move(*keymap);
  }
  static std::shared_ptr<Keymap> from_env;
  if (!from_env) {
    auto keymap = from_environment();
    if (!keymap) return keymap;
    from_env = std::move(*keymap);
  }
  return from_env;
}

std::optional<xkb_mod_mask_t> Keymap::level_modifiers(xkb_keycode_t keycode,
                                                      xkb_layout_index_t layout,
                                                      xkb_level_index_t level) const {
  xkb_mod_mask_t masks[16];
  const std::size_t count =
      xkb_keymap_key_get_mods_for_level(keymap_, keycode, layout, level, masks, std::size(masks));
  const xkb_mod_index_t lock = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_CAPS);
  const xkb_mod_mask_t lock_mask = lock == XKB_MOD_INVALID ? 0 : (1u << lock);
  std::optional<xkb_mod_mask_t> best;
  // Caps Lock is never used: toggling it would outlive the key press.
  for (std::size_t i = 0; i < count; ++i) {
    if ((masks[i] & lock_mask) != 0) continue;
    if (!best || std::popcount(masks[i]) < std::popcount(*best)) best = masks[i];
  }
  return best;
}

template <class Match>
std::optional<KeyStroke> Keymap::find_first(Match matches,
                                            xkb_layout_index_t current_layout) const {
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap_);
  std::vector<xkb_layout_index_t> order{current_layout < layouts ? current_layout : 0};
  for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
    if (layout != order.front()) order.push_back(layout);
  }
  const xkb_keycode_t min = xkb_keymap_min_keycode(keymap_);
  const xkb_keycode_t max = xkb_keymap_max_keycode(keymap_);
  for (xkb_layout_index_t layout : order) {
    for (xkb_level_index_t level = 0; level < 8; ++level) {
      for (xkb_keycode_t keycode = min; keycode <= max; ++keycode) {
        if (layout >= xkb_keymap_num_layouts_for_key(keymap_, keycode)) continue;
        if (level >= xkb_keymap_num_levels_for_key(keymap_, keycode, layout)) continue;
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, level, &syms);
        if (count != 1 || !matches(syms[0])) continue;
        if (auto modifiers = level_modifiers(keycode, layout, level)) {
          return KeyStroke{keycode, *modifiers, layout};
        }
      }
    }
  }
  return std::nullopt;
}

std::optional<KeyStroke> Keymap::find_keysym(xkb_keysym_t keysym,
                                             xkb_layout_index_t current_layout) const {
  if (keysym == XKB_KEY_NoSymbol) return std::nullopt;
  return find_first([keysym](xkb_keysym_t candidate) { return candidate == keysym; },
                    current_layout);
}

std::optional<KeyStroke> Keymap::find_character(char32_t character,
                                                xkb_layout_index_t current_layout) const {
  // A line feed is typed with the Return key, which layouts list as a carriage return.
  if (character == U'\n') character = U'\r';
  if (auto stroke = find_keysym(xkb_utf32_to_keysym(character), current_layout)) return stroke;
  return find_first(
      [character](xkb_keysym_t candidate) {
        return candidate != XKB_KEY_NoSymbol && xkb_keysym_to_utf32(candidate) == character;
      },
      current_layout);
}

std::optional<xkb_keycode_t> Keymap::key_for_modifier(xkb_mod_mask_t mask) const {
  if (mask == 0) return std::nullopt;
  xkb_state* state = xkb_state_new(keymap_);
  if (state == nullptr) return std::nullopt;
  std::optional<xkb_keycode_t> found;
  const xkb_keycode_t max = xkb_keymap_max_keycode(keymap_);
  for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap_); keycode <= max && !found;
       ++keycode) {
    xkb_state_update_key(state, keycode, XKB_KEY_DOWN);
    if ((xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED) & mask) == mask) found = keycode;
    xkb_state_update_key(state, keycode, XKB_KEY_UP);
  }
  xkb_state_unref(state);
  return found;
}

xkb_mod_mask_t Keymap::modifier_mask(const char* name) const {
  const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, name);
  return index == XKB_MOD_INVALID ? 0 : (1u << index);
}

}  // namespace common::wayland
