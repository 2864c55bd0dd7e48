#include "common/x11/terminal_classes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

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

bool is_terminal_window_class(std::string_view instance, std::string_view class_name) {
  return is_terminal_name(class_name) || is_terminal_name(instance);
}

}  // namespace common::x11
