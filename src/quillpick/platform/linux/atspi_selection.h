#pragma once
// The accessibility route on Linux: the selected text of the focused element of the frontmost
// application, read through AT-SPI2, and the accessibility bus switch (org.a11y.Status).
//
// Plain C++ on purpose: no AT-SPI, GLib or X11 header leaks into the backend that calls this.
// In quillpick these calls go through the session module loaded on first use (session_loader);
// the module itself, and the tests, run the AT-SPI code directly.
// All calls are synchronous, bounded by the given timeouts, and safe to make from any one
// thread at a time (a lock serialises them; the AT-SPI client library is not thread-safe).

#include <chrono>
#include <cstdint>
#include <optional>

#include "quillpick/platform/platform.h"

namespace quillpick::linux_desktop {

// Error codes of SelectedTextQuery::error_code on this backend (0 = success). They end up in
// the accessibility route's log lines, so a failure can be told apart from a log alone.
//
//   code  outcome            meaning
//   1     NoFocusedElement   no accessibility bus: no session bus, no org.a11y.Bus on it, or
//                            the accessibility bus cannot be connected
//   2     NoFocusedElement   no registered application has the frontmost window's pid (the
//                            application runs without its accessibility bridge); without a pid:
//                            no application has an active window
//   3     NoFocusedElement   the application answers but none of its windows has a focused
//                            element
//   4     NoSelectedText     the focused element has no text interface (a button, a list...)
//   5     either             a call timed out (a hung application); NoFocusedElement while
//                            looking for the focused element, NoSelectedText while reading it
//   6     either             any other D-Bus or AT-SPI failure, with the same split
//   7     NoFocusedElement   the program's accessibility module (libquillpick-session.so,
//                            beside the program) is missing or cannot be loaded
//   8     NoSelectedText     the selected text holds an embedded object (U+FFFC: a link, a
//                            paragraph, an image) whose own text could not be reached
//
// An empty selection is not an error: Outcome::Text with an empty text and code 0.
inline constexpr std::int32_t kAtspiNoAccessibilityBus = 1;
inline constexpr std::int32_t kAtspiNoApplication = 2;
inline constexpr std::int32_t kAtspiNoFocusedElement = 3;
inline constexpr std::int32_t kAtspiNoTextInterface = 4;
inline constexpr std::int32_t kAtspiCallTimedOut = 5;
inline constexpr std::int32_t kAtspiCallFailed = 6;
inline constexpr std::int32_t kAtspiSessionModuleMissing = 7;
inline constexpr std::int32_t kAtspiIncompleteText = 8;

// A hung application must not stall the route: each call to it gives up after this long.
inline constexpr std::chrono::milliseconds kAtspiCallTimeout{250};

// Reads the selected text of the focused element of the application whose process is
// frontmost_pid (the _NET_WM_PID of the active window). Without a pid, the application that
// has an active window is used. The text is returned exactly as the application reports it
// (not trimmed, line breaks kept), with each embedded object's text in place of its U+FFFC; in
// an office document, from every paragraph the selection covers. Only the first selection of
// an element with several counts.
SelectedTextQuery query_focused_selection(
    std::optional<int> frontmost_pid, std::chrono::milliseconds call_timeout = kAtspiCallTimeout);

// Whether the session's accessibility bus reports org.a11y.Status IsEnabled true. False also
// when there is no session bus or no accessibility bus service on it.
bool accessibility_bus_enabled(std::chrono::milliseconds timeout = std::chrono::milliseconds{500});

// Asks the session to turn accessibility on (org.a11y.Status IsEnabled = true; applications
// started afterwards load their accessibility bridge). Returns whether the bus accepted it.
// Starts the accessibility bus service if the session bus can activate it.
bool enable_accessibility_bus(std::chrono::milliseconds timeout = std::chrono::milliseconds{1000});

}  // namespace quillpick::linux_desktop
