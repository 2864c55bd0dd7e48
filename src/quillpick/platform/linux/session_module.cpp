// libquillpick-session.so: the accessibility route behind the plain C
// entry points of session_module_api.h. Everything else in the module stays hidden, so the
// program that loads it sees only these.
#include <cstdlib>
#include <cstring>

#include "quillpick/platform/linux/atspi_selection.h"
#include "quillpick/platform/linux/session_module_api.h"

#define QUILLPICK_SESSION_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Outcome = quillpick::SelectedTextQuery::Outcome;

int32_t outcome_number(Outcome outcome) {
  switch (outcome) {
    case Outcome::NoFocusedElement:
      return kQuillpickSessionNoFocusedElement;
    case Outcome::NoSelectedText:
      return kQuillpickSessionNoSelectedText;
    case Outcome::Text:
      return kQuillpickSessionText;
  }
  return kQuillpickSessionNoFocusedElement;
}

// malloc'd so that the matching free is the module's, whatever allocator the program has.
char* copy_text(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace

QUILLPICK_SESSION_EXPORT void quillpick_session_query_focused_selection(
    int has_pid, int pid, int64_t timeout_ms, QuillpickSessionSelection* result) {
  std::optional<int> frontmost_pid;
  if (has_pid != 0) frontmost_pid = pid;
  quillpick::SelectedTextQuery query =
      quillpick::linux_desktop::query_focused_selection(frontmost_pid, std::chrono::milliseconds{timeout_ms});
  result->outcome = outcome_number(query.outcome);
  result->error_code = query.error_code;
  result->text = copy_text(query.text);
  result->text_length = result->text != nullptr ? query.text.size() : 0;
}

QUILLPICK_SESSION_EXPORT int quillpick_session_accessibility_bus_enabled(int64_t timeout_ms) {
  return quillpick::linux_desktop::accessibility_bus_enabled(std::chrono::milliseconds{timeout_ms}) ? 1 : 0;
}

QUILLPICK_SESSION_EXPORT int quillpick_session_enable_accessibility_bus(int64_t timeout_ms) {
  return quillpick::linux_desktop::enable_accessibility_bus(std::chrono::milliseconds{timeout_ms}) ? 1 : 0;
}

QUILLPICK_SESSION_EXPORT void quillpick_session_free(void* memory) {
  std::free(memory);
}
