#include "quillpick/platform/linux/atspi_selection.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quillpick/platform/linux/atspi_focus_search.h"
#include "quillpick/platform/linux/atspi_session_bus.h"

namespace quillpick::linux_desktop {
namespace {

using SteadyClock = std::chrono::steady_clock;
using Outcome = SelectedTextQuery::Outcome;

// The bounded fallback walk looks at this many elements at most.
constexpr int kWalkElementLimit = 2000;
// A subtree below an element with this many children (a huge list or table) is not walked.
constexpr int kWalkChildLimit = 500;

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <typename T>
using Ref = std::unique_ptr<T, GObjectUnref>;
using AccessiblePtr = Ref<AtspiAccessible>;

AccessiblePtr add_ref(AtspiAccessible* accessible) {
  return AccessiblePtr(static_cast<AtspiAccessible*>(g_object_ref(accessible)));
}

// One step's result: a value, or the error code that ends the route.
template <typename T>
struct Step {
  T value{};
  std::int32_t error = 0;
  bool ok() const { return error == 0; }
};

// Tells a timed-out call from another failure. The library does not always report its errors
// (some calls just return nothing), and the one it reports for a timeout is only a message, so
// the time the failing call took decides.
class CallWatch {
 public:
  explicit CallWatch(std::chrono::milliseconds timeout) : timeout_(timeout) {}
  void start() { started_ = SteadyClock::now(); }
  std::int32_t failure(GError** error) const {
    bool timed_out = SteadyClock::now() - started_ >= timeout_ * 9 / 10;
    if (error != nullptr && *error != nullptr) {
      const char* message = (*error)->message;
      if (message != nullptr &&
          std::string(message).find("Did not receive a reply") != std::string::npos) {
        timed_out = true;
      }
      g_clear_error(error);
    }
    return timed_out ? kAtspiCallTimedOut : kAtspiCallFailed;
  }
  std::chrono::milliseconds timeout() const { return timeout_; }

 private:
  std::chrono::milliseconds timeout_;
  SteadyClock::time_point started_ = SteadyClock::now();
};

// The client library keeps one connection per process and aborts the process on any call made
// without one, so it is connected once, on first use, and every query checks it first.
class Connection {
 public:
  bool ensure(std::chrono::milliseconds timeout) {
    if (connected_) return true;
    // The library looks the bus up by itself too, but with the default 25 s D-Bus timeout and
    // may start the bus service; handing it the address found within our limit avoids both.
    // Its only way in is the environment. The variable is set just for the init call, which
    // runs before the program starts threads of its own (the copy route comes later).
    auto address = find_accessibility_bus_address(timeout);
    if (!address) return false;
    ScopedEnvironment bus_address("AT_SPI_BUS_ADDRESS", *address);
    if (atspi_init() > 1) {
      atspi_exit();  // leaves the library ready for a later attempt
      return false;
    }
    connected_ = true;
    return true;
  }

 private:
  class ScopedEnvironment {
   public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
      if (const char* old = std::getenv(name)) previous_ = old;
      setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
      if (previous_) {
        setenv(name_, previous_->c_str(), 1);
      } else {
        unsetenv(name_);
      }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

   private:
    const char* name_;
    std::optional<std::string> previous_;
  };

  bool connected_ = false;
};

std::mutex& query_mutex() {
  static std::mutex mutex;
  return mutex;
}

Connection& connection() {
  static Connection instance;
  return instance;
}

bool has_state(AtspiAccessible* accessible, AtspiStateType state) {
  Ref<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
  return states && atspi_state_set_contains(states.get(), state);
}

Step<std::vector<AccessiblePtr>> children_of(AtspiAccessible* parent, CallWatch& watch) {
  GError* error = nullptr;
  watch.start();
  gint count = atspi_accessible_get_child_count(parent, &error);
  if (error != nullptr || count < 0) return {{}, watch.failure(&error)};
  std::vector<AccessiblePtr> children;
  for (gint index = 0; index < count; ++index) {
    watch.start();
    AccessiblePtr child(atspi_accessible_get_child_at_index(parent, index, &error));
    if (error != nullptr) {
      std::int32_t code = watch.failure(&error);
      if (code == kAtspiCallTimedOut) return {{}, code};
      continue;  // a child that went away meanwhile
    }
    if (child) children.push_back(std::move(child));
  }
  return {std::move(children), 0};
}

// The application's top-level windows, the active one(s) first; `any_active` tells whether
// the application has the active window at all.
struct Frames {
  std::vector<AccessiblePtr> windows;
  bool any_active = false;
};

Step<Frames> frames_of(AtspiAccessible* application, CallWatch& watch) {
  auto children = children_of(application, watch);
  if (!children.ok()) return {{}, children.error};
  Frames frames;
  std::vector<AccessiblePtr> inactive;
  for (auto& window : children.value) {
    if (has_state(window.get(), ATSPI_STATE_ACTIVE)) {
      frames.windows.push_back(std::move(window));
      frames.any_active = true;
    } else {
      inactive.push_back(std::move(window));
    }
  }
  for (auto& window : inactive) frames.windows.push_back(std::move(window));
  return {std::move(frames), 0};
}

Step<AccessiblePtr> application_by_pid(AtspiAccessible* desktop, int pid, CallWatch& watch) {
  auto applications = children_of(desktop, watch);
  if (!applications.ok()) return {nullptr, applications.error};
  for (auto& application : applications.value) {
    GError* error = nullptr;
    guint application_pid = atspi_accessible_get_process_id(application.get(), &error);
    if (error != nullptr) {
      g_clear_error(&error);
      continue;
    }
    if (static_cast<long>(application_pid) == pid) return {std::move(application), 0};
  }
  return {nullptr, kAtspiNoApplication};
}

Step<AccessiblePtr> application_with_active_window(AtspiAccessible* desktop, CallWatch& watch) {
  auto applications = children_of(desktop, watch);
  if (!applications.ok()) return {nullptr, applications.error};
  for (auto& application : applications.value) {
    auto frames = frames_of(application.get(), watch);
    if (frames.ok() && frames.value.any_active) return {std::move(application), 0};
  }
  return {nullptr, kAtspiNoApplication};
}

// Frees the array of a collection query (it owns a reference to each element) but the first.
AccessiblePtr take_first_match(GArray* matches) {
  AccessiblePtr first;
  for (guint index = 0; index < matches->len; ++index) {
    AccessiblePtr match(g_array_index(matches, AtspiAccessible*, index));
    if (!first && match) first = std::move(match);
  }
  g_array_free(matches, TRUE);
  return first;
}

// The focused descendant through the Collection interface: one round trip however big the
// window. `supported` is false when the window does not offer the interface.
Step<AccessiblePtr> focused_by_collection(AtspiAccessible* window, CallWatch& watch,
                                          bool& supported) {
  Ref<AtspiCollection> collection(atspi_accessible_get_collection_iface(window));
  supported = static_cast<bool>(collection);
  if (!collection) return {nullptr, kAtspiNoFocusedElement};
  Ref<AtspiStateSet> focused(atspi_state_set_new(nullptr));
  atspi_state_set_add(focused.get(), ATSPI_STATE_FOCUSED);
  Ref<AtspiMatchRule> rule(atspi_match_rule_new(
      focused.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr,
      ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, FALSE));
  GError* error = nullptr;
  watch.start();
  GArray* matches = atspi_collection_get_matches(
      collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, &error);
  if (matches == nullptr || error != nullptr) {
    if (matches != nullptr) take_first_match(matches);
    std::int32_t code = watch.failure(&error);
    supported = code == kAtspiCallTimedOut;  // a walk would only time out again
    return {nullptr, code};
  }
  AccessiblePtr found = take_first_match(matches);
  if (!found) return {nullptr, kAtspiNoFocusedElement};
  return {std::move(found), 0};
}

// Breadth-first search for the focused element, for toolkits without Collection. Bounded in
// elements and in time; hidden subtrees and huge containers are skipped.
Step<AccessiblePtr> focused_by_walk(AtspiAccessible* window, CallWatch& watch) {
  auto deadline = SteadyClock::now() + watch.timeout() * 4;
  std::deque<AccessiblePtr> queue;
  queue.push_back(add_ref(window));
  for (int visited = 0; !queue.empty() && visited < kWalkElementLimit; ++visited) {
    if (SteadyClock::now() >= deadline) return {nullptr, kAtspiCallTimedOut};
    AccessiblePtr element = std::move(queue.front());
    queue.pop_front();
    watch.start();
    Ref<AtspiStateSet> states(atspi_accessible_get_state_set(element.get()));
    if (!states) return {nullptr, watch.failure(nullptr)};
    if (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED)) {
      return {std::move(element), 0};
    }
    bool descend = element.get() == window ||
                   (atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING) &&
                    !atspi_state_set_contains(states.get(), ATSPI_STATE_MANAGES_DESCENDANTS));
    if (!descend) continue;
    GError* error = nullptr;
    watch.start();
    gint count = atspi_accessible_get_child_count(element.get(), &error);
    if (error != nullptr) {
      if (watch.failure(&error) == kAtspiCallTimedOut) return {nullptr, kAtspiCallTimedOut};
      continue;
    }
    if (count > kWalkChildLimit) continue;
    auto children = children_of(element.get(), watch);
    if (!children.ok()) return {nullptr, children.error};
    for (auto& child : children.value) queue.push_back(std::move(child));
  }
  return {nullptr, kAtspiNoFocusedElement};
}

Step<AccessiblePtr> focused_in_window(AtspiAccessible* window, CallWatch& watch,
                                      FocusSearch search) {
  if (search == FocusSearch::WalkOnly) return focused_by_walk(window, watch);
  bool collection_supported = false;
  auto found = focused_by_collection(window, watch, collection_supported);
  if (found.ok() || collection_supported) return found;
  return focused_by_walk(window, watch);
}

Step<AccessiblePtr> focused_element(AtspiAccessible* application, CallWatch& watch,
                                    FocusSearch search) {
  auto frames = frames_of(application, watch);
  if (!frames.ok()) return {nullptr, frames.error};
  std::int32_t last_error = kAtspiNoFocusedElement;
  for (auto& window : frames.value.windows) {
    auto found = focused_in_window(window.get(), watch, search);
    if (found.ok() || found.error == kAtspiCallTimedOut) return found;
    if (found.error != kAtspiNoFocusedElement) last_error = found.error;
  }
  return {nullptr, last_error};
}

SelectedTextQuery failed(Outcome outcome, std::int32_t code) {
  SelectedTextQuery query;
  query.outcome = outcome;
  query.error_code = code;
  return query;
}

SelectedTextQuery text_of(std::string text) {
  SelectedTextQuery query;
  query.outcome = Outcome::Text;
  query.text = std::move(text);
  return query;
}

// The element's first selection, in character offsets, and the characters between them.
SelectedTextQuery read_selected_text(AtspiAccessible* element, CallWatch& watch) {
  watch.start();
  Ref<AtspiText> text(atspi_accessible_get_text_iface(element));
  if (!text) {
    std::int32_t code = watch.failure(nullptr);
    return failed(Outcome::NoSelectedText,
                  code == kAtspiCallTimedOut ? code : kAtspiNoTextInterface);
  }
  GError* error = nullptr;
  watch.start();
  gint selections = atspi_text_get_n_selections(text.get(), &error);
  if (error != nullptr || selections < 0) {
    return failed(Outcome::NoSelectedText, watch.failure(&error));
  }
  if (selections == 0) return text_of("");
  watch.start();
  AtspiRange* range = atspi_text_get_selection(text.get(), 0, &error);
  if (error != nullptr || range == nullptr) {
    g_free(range);
    return failed(Outcome::NoSelectedText, watch.failure(&error));
  }
  gint start = std::min(range->start_offset, range->end_offset);
  gint end = std::max(range->start_offset, range->end_offset);
  g_free(range);
  if (start < 0 || start == end) return text_of("");
  watch.start();
  gchar* characters = atspi_text_get_text(text.get(), start, end, &error);
  if (error != nullptr || characters == nullptr) {
    g_free(characters);
    return failed(Outcome::NoSelectedText, watch.failure(&error));
  }
  std::string selected(characters);
  g_free(characters);
  return text_of(std::move(selected));
}

SelectedTextQuery query_connected(std::optional<int> frontmost_pid, CallWatch& watch,
                                  FocusSearch search) {
  AccessiblePtr desktop(atspi_get_desktop(0));
  if (!desktop) return failed(Outcome::NoFocusedElement, kAtspiCallFailed);
  auto application = frontmost_pid ? application_by_pid(desktop.get(), *frontmost_pid, watch)
                                   : application_with_active_window(desktop.get(), watch);
  if (!application.ok()) return failed(Outcome::NoFocusedElement, application.error);
  auto focused = focused_element(application.value.get(), watch, search);
  if (!focused.ok()) return failed(Outcome::NoFocusedElement, focused.error);
  return read_selected_text(focused.value.get(), watch);
}

struct DispatchedQuery {
  std::optional<int> frontmost_pid;
  CallWatch* watch;
  FocusSearch search;
  SelectedTextQuery result;
};

gboolean run_dispatched_query(gpointer data) {
  auto* query = static_cast<DispatchedQuery*>(data);
  query->result = query_connected(query->frontmost_pid, *query->watch, query->search);
  return G_SOURCE_REMOVE;
}

// Runs the query from inside a main-loop dispatch. After each call the library otherwise
// dispatches every queued message itself, and the replies it finds there make it open a
// private connection to each application on the desktop and ask each for its whole accessible
// tree: work (and waiting, on the frontmost application's connection) out of proportion to
// one element's selection, growing with every open application. From inside a dispatch it
// leaves queued messages alone, and every call goes through the accessibility bus.
SelectedTextQuery query_inside_dispatch(std::optional<int> frontmost_pid, CallWatch& watch,
                                        FocusSearch search) {
  DispatchedQuery query{frontmost_pid, &watch, search, {}};
  GMainContext* context = g_main_context_new();
  GSource* source = g_idle_source_new();
  g_source_set_callback(source, run_dispatched_query, &query, nullptr);
  g_source_attach(source, context);
  g_main_context_iteration(context, FALSE);
  g_source_destroy(source);
  g_source_unref(source);
  g_main_context_unref(context);
  return query.result;
}

}  // namespace

SelectedTextQuery query_focused_selection(std::optional<int> frontmost_pid,
                                          std::chrono::milliseconds call_timeout) {
  return query_focused_selection(frontmost_pid, call_timeout, FocusSearch::CollectionThenWalk);
}

SelectedTextQuery query_focused_selection(std::optional<int> frontmost_pid,
                                          std::chrono::milliseconds call_timeout,
                                          FocusSearch search) {
  std::lock_guard lock(query_mutex());
  if (!connection().ensure(call_timeout)) {
    return failed(Outcome::NoFocusedElement, kAtspiNoAccessibilityBus);
  }
  // No start-up grace: an application that has only just appeared gets the same short limit.
  atspi_set_timeout(static_cast<gint>(call_timeout.count()), 0);
  CallWatch watch(call_timeout);
  return query_inside_dispatch(frontmost_pid, watch, search);
}

}  // namespace quillpick::linux_desktop
