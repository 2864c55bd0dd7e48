#pragma once
// The window the user works in, and what it says about its application.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "common/linux/app_classes.h"

namespace common::x11 {

// The client window of the frontmost application: the window manager's _NET_ACTIVE_WINDOW,
// else the input focus, walked to the client window that carries WM_STATE. Nothing when no
// window has the focus.
std::optional<Window> active_window(Display* display);

// The terminal family of the frontmost application's window (see active_window), if any.
std::optional<linux_desktop::TerminalFamily> frontmost_terminal(Display* display);

// WM_CLASS: the instance name and the class name.
struct WindowClass {
  std::string instance;
  std::string class_name;
};
std::optional<WindowClass> window_class(Display* display, Window window);

// Whether two windows were created by the same X client (connection): a client's resource ids
// share the bits outside the server's resource-id mask. Unlike _NET_WM_PID this cannot be
// claimed by another program.
bool same_client(Display* display, Window a, Window b);

// _NET_WM_PID, when the client set it.
std::optional<pid_t> window_pid(Display* display, Window window);

}  // namespace common::x11
