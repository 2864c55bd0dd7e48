// Loads libquillpick-session.so on first use, from the directory of the running program, else
// from the installed module directory relative to it, else from that directory's configured
// absolute path (never from the library search path: which code runs must not depend on the
// environment). A missing module or entry point turns into the failure each call already has:
// no accessibility bus, not enabled.
#include <dlfcn.h>

#include <string>
#include <vector>

#include "common/process.h"
#include "quillpick/platform/linux/atspi_selection.h"
#include "quillpick/platform/linux/session_module_api.h"

namespace quillpick::linux_desktop {
namespace {

struct SessionModule {
  QuillpickSessionQueryFn query = nullptr;
  QuillpickSessionBusEnabledFn bus_enabled = nullptr;
  QuillpickSessionEnableBusFn enable_bus = nullptr;
  QuillpickSessionFreeFn free = nullptr;
  bool loaded() const {
    return query != nullptr && bus_enabled != nullptr && enable_bus != nullptr && free != nullptr;
  }
};

template <typename Fn>
Fn entry_point(void* handle, const char* name) {
  return reinterpret_cast<Fn>(dlsym(handle, name));
}

// Beside the program in a build tree; in the module directory once installed.
std::vector<std::string> module_candidates() {
  std::vector<std::string> paths;
  const std::string directory = common::executable_directory();
  if (!directory.empty()) {
    paths.push_back(directory + QUILLPICK_SESSION_MODULE_FILE);
#ifdef QUILLPICK_SESSION_MODULE_DIR_FROM_BIN
    paths.push_back(directory + QUILLPICK_SESSION_MODULE_DIR_FROM_BIN "/" +
                    QUILLPICK_SESSION_MODULE_FILE);
#endif
  }
#ifdef QUILLPICK_SESSION_MODULE_INSTALL_DIR
  paths.push_back(QUILLPICK_SESSION_MODULE_INSTALL_DIR "/" QUILLPICK_SESSION_MODULE_FILE);
#endif
  return paths;
}

void* open_module() {
  for (const std::string& path : module_candidates()) {
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
  }
  return nullptr;
}

// Never unloaded: GLib and the D-Bus library keep threads and state that outlive any call.
SessionModule load_module() {
  SessionModule module;
  void* handle = open_module();
  if (handle == nullptr) return module;
  module.query = entry_point<QuillpickSessionQueryFn>(handle, QUILLPICK_SESSION_QUERY);
  module.bus_enabled =
      entry_point<QuillpickSessionBusEnabledFn>(handle, QUILLPICK_SESSION_BUS_ENABLED);
  module.enable_bus =
      entry_point<QuillpickSessionEnableBusFn>(handle, QUILLPICK_SESSION_ENABLE_BUS);
  module.free = entry_point<QuillpickSessionFreeFn>(handle, QUILLPICK_SESSION_FREE);
  if (!module.loaded()) return SessionModule{};
  return module;
}

// Loaded at most once per process; later calls (from any thread) reuse the outcome.
const SessionModule* session_module() {
  static const SessionModule module = load_module();
  return module.loaded() ? &module : nullptr;
}

SelectedTextQuery::Outcome outcome_of(int32_t number) {
  switch (number) {
    case kQuillpickSessionText:
      return SelectedTextQuery::Outcome::Text;
    case kQuillpickSessionNoSelectedText:
      return SelectedTextQuery::Outcome::NoSelectedText;
    default:
      return SelectedTextQuery::Outcome::NoFocusedElement;
  }
}

}  // namespace

SelectedTextQuery query_focused_selection(std::optional<int> frontmost_pid,
                                          std::chrono::milliseconds call_timeout) {
  SelectedTextQuery query;
  const SessionModule* module = session_module();
  if (module == nullptr) {
    query.error_code = kAtspiSessionModuleMissing;
    return query;
  }
  QuillpickSessionSelection result{};
  module->query(frontmost_pid ? 1 : 0, frontmost_pid.value_or(0), call_timeout.count(), &result);
  query.outcome = outcome_of(result.outcome);
  query.error_code = result.error_code;
  if (result.text != nullptr) query.text.assign(result.text, result.text_length);
  module->free(result.text);
  // An application that answers without a focused element may still be building its tree.
  // One whose calls time out is not asked again: a hung application must not stall the route.
  query.not_ready = query.outcome == SelectedTextQuery::Outcome::NoFocusedElement &&
                    query.error_code == kAtspiNoFocusedElement;
  return query;
}

bool accessibility_bus_enabled(std::chrono::milliseconds timeout) {
  const SessionModule* module = session_module();
  return module != nullptr && module->bus_enabled(timeout.count()) != 0;
}

bool enable_accessibility_bus(std::chrono::milliseconds timeout) {
  const SessionModule* module = session_module();
  return module != nullptr && module->enable_bus(timeout.count()) != 0;
}

}  // namespace quillpick::linux_desktop
