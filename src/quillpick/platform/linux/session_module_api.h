#pragma once
// The entry points of libquillpick-session.so, the part of the X11 backend that needs AT-SPI,
// D-Bus and GLib. Those libraries (and the dozen more they pull in) take longer to load than
// most commands take to run, so the backend loads the module only when a command needs it.
//
// Plain C on purpose: the module and the program may carry different copies of the C++
// runtime, so nothing but C types crosses this boundary. Strings handed out by the module are
// released with quillpick_session_free.

#include <stddef.h>
#include <stdint.h>

extern "C" {

// SelectedTextQuery::Outcome, spelled out so both sides agree on the numbers.
enum QuillpickSessionOutcome {
  kQuillpickSessionNoFocusedElement = 0,
  kQuillpickSessionNoSelectedText = 1,
  kQuillpickSessionText = 2,
};

struct QuillpickSessionSelection {
  int32_t outcome;     // a QuillpickSessionOutcome
  int32_t error_code;  // the kAtspi* codes of atspi_selection.h
  char* text;          // the selected text (owned by the module's allocator) or null
  size_t text_length;
};

// The focused element's selection of the application with process `pid` (when has_pid is
// nonzero), else of the application with the active window.
typedef void (*QuillpickSessionQueryFn)(int has_pid, int pid, int64_t timeout_ms,
                                        QuillpickSessionSelection* result);
// Nonzero when the accessibility bus reports IsEnabled true.
typedef int (*QuillpickSessionBusEnabledFn)(int64_t timeout_ms);
// Nonzero when the accessibility bus accepted IsEnabled = true.
typedef int (*QuillpickSessionEnableBusFn)(int64_t timeout_ms);
typedef void (*QuillpickSessionFreeFn)(void* memory);

}  // extern "C"

// The names the backend looks up in the module.
#define QUILLPICK_SESSION_MODULE_FILE "libquillpick-session.so"
#define QUILLPICK_SESSION_QUERY "quillpick_session_query_focused_selection"
#define QUILLPICK_SESSION_BUS_ENABLED "quillpick_session_accessibility_bus_enabled"
#define QUILLPICK_SESSION_ENABLE_BUS "quillpick_session_enable_accessibility_bus"
#define QUILLPICK_SESSION_FREE "quillpick_session_free"
