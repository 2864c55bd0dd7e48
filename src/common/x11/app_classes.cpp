#include "common/x11/app_classes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "common/x11/window.h"

namespace common::x11 {
namespace {

constexpr std::array<std::string_view, 36> kTerminalClasses = {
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

constexpr std::string_view kFileManagerClasses[] = {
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

std::string lowercase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool is_terminal_name(std::string_view name) {
  const std::string lower = lowercase(name);
  return std::find(kTerminalClasses.begin(), kTerminalClasses.end(), lower) !=
         kTerminalClasses.end();
}

}  // namespace

bool is_file_manager_class(std::string_view window_class) {
  const std::string lower = lowercase(window_class);
  return std::find(std::begin(kFileManagerClasses), std::end(kFileManagerClasses), lower) !=
         std::end(kFileManagerClasses);
}

bool frontmost_is_terminal(Display* display) {
  auto window = active_window(display);
  if (!window) return false;
  auto window_class = common::x11::window_class(display, *window);
  return window_class && is_terminal_window_class(window_class->instance, window_class->class_name);
}

bool is_terminal_window_class(std::string_view instance, std::string_view class_name) {
  return is_terminal_name(class_name) || is_terminal_name(instance);
}

}  // namespace common::x11
