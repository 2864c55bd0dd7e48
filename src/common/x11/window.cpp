#include "common/x11/window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <vector>

#include "common/x11/display.h"

namespace common::x11 {
namespace {

// The first 32-bit item of a property, or nothing when the property is missing, of another
// type or empty (also when the window vanished meanwhile).
std::optional<unsigned long> first_cardinal(Display* display, Window window, const char* name,
                                            Atom type) {
  ErrorTrap trap(display);
  Atom property = XInternAtom(display, name, False);
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 1, False, type, &actual_type,
                                        &format, &count, &remaining, &data);
  std::optional<unsigned long> value;
  if (status == Success && actual_type == type && format == 32 && count >= 1 && data) {
    value = reinterpret_cast<unsigned long*>(data)[0];
  }
  if (data != nullptr) XFree(data);
  if (!trap.sync_ok()) return std::nullopt;
  return value;
}

bool has_wm_state(Display* display, Window window) {
  ErrorTrap trap(display);
  Atom wm_state = XInternAtom(display, "WM_STATE", False);
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, wm_state, 0, 0, False, AnyPropertyType,
                                        &actual_type, &format, &count, &remaining, &data);
  if (data != nullptr) XFree(data);
  return trap.sync_ok() && status == Success && actual_type != None;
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
  if (auto active = first_cardinal(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW)) {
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
  auto pid = first_cardinal(display, window, "_NET_WM_PID", XA_CARDINAL);
  if (!pid || *pid == 0) return std::nullopt;
  return static_cast<pid_t>(*pid);
}

}  // namespace common::x11
