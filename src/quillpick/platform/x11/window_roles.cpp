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

}  // namespace quillpick::x11
