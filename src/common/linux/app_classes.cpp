#include "common/linux/app_classes.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace common::linux_desktop {
namespace {

struct TerminalEntry {
  std::string_view window_class;  // lower case
  TerminalFamily family;
};

// Checked for real, with the programs from Debian packages under Xvfb: in xterm, rxvt-unicode,
// st, xfce4-terminal (VTE) and kitty, Shift+Insert pastes PRIMARY, while Control+Shift+V
// pastes CLIPBOARD in st, VTE and kitty but in xterm and rxvt sends Control+V ("literal next").
// The other families are listed with the chord their documentation gives for pasting a
// selection; they were not run here.
constexpr TerminalFamily kXterm{"xterm", PasteChord::ShiftInsert};
constexpr TerminalFamily kRxvt{"rxvt", PasteChord::ShiftInsert};
constexpr TerminalFamily kSt{"st", PasteChord::ShiftInsert};
constexpr TerminalFamily kVte{"vte", PasteChord::ShiftInsert};
constexpr TerminalFamily kKitty{"kitty", PasteChord::ShiftInsert};
constexpr TerminalFamily kKonsole{"konsole", PasteChord::ShiftInsert};
constexpr TerminalFamily kQtermwidget{"qtermwidget", PasteChord::ShiftInsert};
constexpr TerminalFamily kAlacritty{"alacritty", PasteChord::ShiftInsert};
constexpr TerminalFamily kWezterm{"wezterm", PasteChord::ShiftInsert};
constexpr TerminalFamily kFoot{"foot", PasteChord::ShiftInsert};
constexpr TerminalFamily kTerminology{"terminology", PasteChord::ShiftInsert};
constexpr TerminalFamily kOther{"other", PasteChord::ShiftInsert};
// Not terminals, but keyed like one. Emacs (checked with emacs-gtk under Xvfb): Shift+Insert
// yanks, the selected region is its PRIMARY. GVim (from its documentation): in Insert mode
// Shift+Insert pastes, and with the default 'guioptions' a Visual selection is its PRIMARY.
constexpr TerminalFamily kEmacs{"emacs", PasteChord::ShiftInsert};
constexpr TerminalFamily kGvim{"gvim", PasteChord::ShiftInsert};

constexpr TerminalEntry kTerminals[] = {
    {"xterm", kXterm},
    {"uxterm", kXterm},
    {"urxvt", kRxvt},
    {"rxvt", kRxvt},
    {"urxvt-unicode", kRxvt},
    {"eterm", kRxvt},
    {"aterm", kRxvt},
    {"st", kSt},
    {"st-256color", kSt},
    {"gnome-terminal", kVte},
    {"gnome-terminal-server", kVte},
    {"org.gnome.terminal", kVte},
    {"org.gnome.console", kVte},
    {"kgx", kVte},
    {"xfce4-terminal", kVte},
    {"tilix", kVte},
    {"com.gexperts.tilix", kVte},
    {"terminator", kVte},
    {"lxterminal", kVte},
    {"mate-terminal", kVte},
    {"sakura", kVte},
    {"guake", kVte},
    {"tilda", kVte},
    {"kitty", kKitty},
    {"konsole", kKonsole},
    {"org.kde.konsole", kKonsole},
    {"yakuake", kKonsole},
    {"qterminal", kQtermwidget},
    {"cool-retro-term", kQtermwidget},
    {"alacritty", kAlacritty},
    {"wezterm", kWezterm},
    {"org.wezfurlong.wezterm", kWezterm},
    {"foot", kFoot},
    {"footclient", kFoot},
    {"terminology", kTerminology},
    {"x-terminal-emulator", kOther},
    {"emacs", kEmacs},
    {"gvim", kGvim},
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

std::optional<TerminalFamily> family_of(std::string_view name) {
  const std::string lower = lowercase(name);
  for (const TerminalEntry& entry : kTerminals) {
    if (entry.window_class == lower) return entry.family;
  }
  return std::nullopt;
}

}  // namespace

bool is_file_manager_class(std::string_view window_class) {
  const std::string lower = lowercase(window_class);
  return std::find(std::begin(kFileManagerClasses), std::end(kFileManagerClasses), lower) !=
         std::end(kFileManagerClasses);
}

std::optional<TerminalFamily> terminal_family(std::string_view instance,
                                              std::string_view class_name) {
  if (auto family = family_of(class_name)) return family;
  return family_of(instance);
}

bool is_terminal_window_class(std::string_view instance, std::string_view class_name) {
  return terminal_family(instance, class_name).has_value();
}

}  // namespace common::linux_desktop
