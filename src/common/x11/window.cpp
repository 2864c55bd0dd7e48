#include "common/x11/window.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

#include "common/x11/connection.h"
#include "common/x11/property.h"

namespace common::x11 {
namespace {

bool has_wm_state(Display* display, Window window) {
  PropertyRequest request;
  request.length = 0;
  auto read = read_property(display, window, XInternAtom(display, "WM_STATE", False), request);
  return read && read->type != None;
}

struct Tree {
  Window root = None;
  Window parent = None;
  std::vector<Window> children;
};

std::optional<Tree> query_tree(Display* display, Window window) {
  ErrorTrap trap(display);
  Tree tree;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &tree.root, &tree.parent, &children, &count) == 0) {
    return std::nullopt;
  }
  tree.children.assign(children, children + count);
  if (children != nullptr) XFree(children);
  if (!trap.sync_ok()) return std::nullopt;
  return tree;
}

// Breadth-first below `window`, the way window managers nest clients inside frames.
std::optional<Window> client_below(Display* display, Window window) {
  std::vector<Window> level{window};
  for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
    std::vector<Window> next;
    for (Window candidate : level) {
      if (has_wm_state(display, candidate)) return candidate;
      if (auto tree = query_tree(display, candidate)) {
        next.insert(next.end(), tree->children.begin(), tree->children.end());
      }
    }
    level = std::move(next);
  }
  return std::nullopt;
}

std::optional<Window> client_of_focus(Display* display, Window focus) {
  for (Window window = focus; window != None;) {
    if (has_wm_state(display, window)) return window;
    auto tree = query_tree(display, window);
    if (!tree || tree->parent == tree->root || tree->parent == None) {
      return client_below(display, window).value_or(focus);
    }
    window = tree->parent;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Window> active_window(Display* display) {
  const Window root = DefaultRootWindow(display);
  const Atom active_property = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  if (auto active = first_cardinal(display, root, active_property, XA_WINDOW)) {
    if (*active != None) return static_cast<Window>(*active);
  }
  Window focus = None;
  int revert_to = 0;
  XGetInputFocus(display, &focus, &revert_to);
  if (focus == None || focus == PointerRoot || focus == root) return std::nullopt;
  return client_of_focus(display, focus);
}

std::optional<WindowClass> window_class(Display* display, Window window) {
  ErrorTrap trap(display);
  XClassHint hint{};
  const bool found = XGetClassHint(display, window, &hint) != 0;
  std::optional<WindowClass> result;
  if (found) {
    result = WindowClass{hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
  }
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  if (!trap.sync_ok()) return std::nullopt;
  return result;
}

std::optional<pid_t> window_pid(Display* display, Window window) {
  auto pid =
      first_cardinal(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL);
  if (!pid || *pid == 0) return std::nullopt;
  return static_cast<pid_t>(*pid);
}

bool same_client(Display* display, Window a, Window b) {
  if (a == None || b == None) return false;
  const std::uint32_t mask = xcb_get_setup(XGetXCBConnection(display))->resource_id_mask;
  return (a & ~Window{mask}) == (b & ~Window{mask});
}

std::optional<linux_desktop::TerminalFamily> frontmost_terminal(Display* display) {
  auto window = active_window(display);
  if (!window) return std::nullopt;
  auto names = window_class(display, *window);
  if (!names) return std::nullopt;
  return linux_desktop::terminal_family(names->instance, names->class_name);
}

}  // namespace common::x11
