#include "quillpick/platform/x11/window_roles.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace quillpick::x11 {
namespace {

constexpr std::string_view kFileManagers[] = {
    "org.gnome.nautilus",
    "nautilus",
    "nemo",
    "caja",
    "thunar",
    "dolphin",
    "org.kde.dolphin",
    "pcmanfm",
    "pcmanfm-qt",
    "spacefm",
    "io.elementary.files",
    "pantheon-files",
    "peony",
    "dde-file-manager",
    "krusader",
    "doublecmd",
    "xfe",
    "rox-filer",
    "konqueror",
    "polo",
};

constexpr std::string_view kTerminals[] = {
    "xterm",
    "uxterm",
    "urxvt",
    "rxvt",
    "urxvt-unicode",
    "gnome-terminal",
    "gnome-terminal-server",
    "org.gnome.terminal",
    "org.gnome.console",
    "kgx",
    "konsole",
    "org.kde.konsole",
    "xfce4-terminal",
    "alacritty",
    "kitty",
    "tilix",
    "com.gexperts.tilix",
    "terminator",
    "lxterminal",
    "mate-terminal",
    "qterminal",
    "terminology",
    "st",
    "st-256color",
    "foot",
    "footclient",
    "wezterm",
    "org.wezfurlong.wezterm",
    "sakura",
    "guake",
    "tilda",
    "yakuake",
    "cool-retro-term",
    "eterm",
    "aterm",
    "x-terminal-emulator",
};

template <std::size_t N>
bool contains_ignoring_case(const std::string_view (&names)[N], std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(std::begin(names), std::end(names), lower) != std::end(names);
}

}  // namespace

bool is_file_manager_class(std::string_view window_class) {
  return contains_ignoring_case(kFileManagers, window_class);
}

bool is_terminal_class(std::string_view instance, std::string_view window_class) {
  return contains_ignoring_case(kTerminals, window_class) ||
         contains_ignoring_case(kTerminals, instance);
}

}  // namespace quillpick::x11
