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

#include "common/linux/accessibility_bus.h"
#include "quillpick/platform/linux/accessible_text.h"
#include "quillpick/platform/linux/atspi_focus_search.h"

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
    auto address = common::linux_desktop::find_accessibility_bus_address(timeout);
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

// Some toolkits leave the focused state on a container that had the focus before (an office
// suite's panel around its document): with the element that has the focus now after it, deeper.
constexpr gint kFocusedMatchLimit = 8;

// The focused element among a collection query's matches (in document order): the deepest one
// with a text, else the first. Frees the array, which owns a reference to each match.
AccessiblePtr take_focused_match(GArray* matches) {
  AccessiblePtr first;
  AccessiblePtr last_with_text;
  for (guint index = 0; index < matches->len; ++index) {
    AccessiblePtr match(g_array_index(matches, AtspiAccessible*, index));
    if (!match) continue;
    if (Ref<AtspiText> text{atspi_accessible_get_text_iface(match.get())}) {
      last_with_text = add_ref(match.get());
    }
    if (!first) first = std::move(match);
  }
  g_array_free(matches, TRUE);
  return last_with_text ? std::move(last_with_text) : std::move(first);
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
  GArray* matches = atspi_collection_get_matches(collection.get(), rule.get(),
                                                 ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                 kFocusedMatchLimit, TRUE, &error);
  if (matches == nullptr || error != nullptr) {
    if (matches != nullptr) take_focused_match(matches);
    std::int32_t code = watch.failure(&error);
    supported = code == kAtspiCallTimedOut;  // a walk would only time out again
    return {nullptr, code};
  }
  AccessiblePtr found = take_focused_match(matches);
  if (!found) return {nullptr, kAtspiNoFocusedElement};
  return {std::move(found), 0};
}

// Breadth-first search for the focused element, for toolkits without Collection. Bounded in
// elements and in time; hidden subtrees and huge containers are skipped. Some toolkits mark
// several elements focused (a KDE editor: panes around the text, a tab, a menu area, the text
// itself): a focused element without a text is kept only in case no focused element with one
// turns up.
Step<AccessiblePtr> focused_by_walk(AtspiAccessible* window, CallWatch& watch) {
  auto deadline = SteadyClock::now() + watch.timeout() * 4;
  std::deque<AccessiblePtr> queue;
  queue.push_back(add_ref(window));
  AccessiblePtr focused_without_text;
  auto not_found = [&](std::int32_t code) -> Step<AccessiblePtr> {
    if (focused_without_text) return {std::move(focused_without_text), 0};
    return {nullptr, code};
  };
  for (int visited = 0; !queue.empty() && visited < kWalkElementLimit; ++visited) {
    if (SteadyClock::now() >= deadline) return not_found(kAtspiCallTimedOut);
    AccessiblePtr element = std::move(queue.front());
    queue.pop_front();
    watch.start();
    Ref<AtspiStateSet> states(atspi_accessible_get_state_set(element.get()));
    if (!states) return not_found(watch.failure(nullptr));
    bool descend = element.get() == window ||
                   (atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING) &&
                    !atspi_state_set_contains(states.get(), ATSPI_STATE_MANAGES_DESCENDANTS));
    if (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED)) {
      if (Ref<AtspiText> text{atspi_accessible_get_text_iface(element.get())}) {
        return {std::move(element), 0};
      }
      if (!focused_without_text) focused_without_text = add_ref(element.get());
      descend = true;
    }
    if (!descend) continue;
    GError* error = nullptr;
    watch.start();
    gint count = atspi_accessible_get_child_count(element.get(), &error);
    if (error != nullptr) {
      if (watch.failure(&error) == kAtspiCallTimedOut) return not_found(kAtspiCallTimedOut);
      continue;
    }
    if (count > kWalkChildLimit) continue;
    auto children = children_of(element.get(), watch);
    if (!children.ok()) return not_found(children.error);
    for (auto& child : children.value) queue.push_back(std::move(child));
  }
  return not_found(kAtspiNoFocusedElement);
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

// An accessible object as the text assembly sees it. Calls share the query's watch; the code of
// the first one that fails is kept for the answer.
class AtspiTextObject final : public TextObject {
 public:
  AtspiTextObject(AccessiblePtr accessible, CallWatch& watch, std::int32_t& first_error)
      : accessible_(std::move(accessible)),
        watch_(watch),
        first_error_(first_error),
        text_(atspi_accessible_get_text_iface(accessible_.get())) {}

  bool has_text() override { return static_cast<bool>(text_); }

  std::optional<int> character_count() override {
    GError* error = nullptr;
    watch_.start();
    gint count = atspi_text_get_character_count(text_.get(), &error);
    if (error != nullptr || count < 0) return failure(&error);
    return count;
  }

  std::optional<std::string> characters(CharacterRange range) override {
    GError* error = nullptr;
    watch_.start();
    gchar* characters = atspi_text_get_text(text_.get(), range.start, range.end, &error);
    if (error != nullptr || characters == nullptr) {
      g_free(characters);
      return failure(&error);
    }
    std::string text(characters);
    g_free(characters);
    return text;
  }

  std::optional<CharacterRange> selection() override {
    GError* error = nullptr;
    watch_.start();
    gint selections = atspi_text_get_n_selections(text_.get(), &error);
    if (error != nullptr || selections < 0) return failure(&error);
    if (selections == 0) return CharacterRange{};
    watch_.start();
    AtspiRange* range = atspi_text_get_selection(text_.get(), 0, &error);
    if (error != nullptr || range == nullptr) {
      g_free(range);
      return failure(&error);
    }
    CharacterRange selected{std::min(range->start_offset, range->end_offset),
                            std::max(range->start_offset, range->end_offset)};
    g_free(range);
    if (selected.start < 0) return CharacterRange{};
    return selected;
  }

  // Web toolkits mark the text they generate (list markers, CSS content) "auto-generated".
  int generated_text_end(int offset) override {
    GError* error = nullptr;
    gint run_start = 0;
    gint run_end = 0;
    watch_.start();
    GHashTable* attributes =
        atspi_text_get_attribute_run(text_.get(), offset, FALSE, &run_start, &run_end, &error);
    if (error != nullptr) g_clear_error(&error);
    if (attributes == nullptr) return offset;
    auto* generated = static_cast<const char*>(g_hash_table_lookup(attributes, "auto-generated"));
    const bool skip = generated != nullptr && std::string(generated) == "true" &&
                      run_start <= offset && run_end > offset;
    g_hash_table_unref(attributes);
    return skip ? run_end : offset;
  }

  std::unique_ptr<TextObject> embedded_at(int offset) override {
    AccessiblePtr object = hyperlink_object_at(offset);
    if (!object && first_error_ == 0) object = child_for_embedded_character(offset);
    if (!object) return nullptr;
    return std::make_unique<AtspiTextObject>(std::move(object), watch_, first_error_);
  }

  bool is_block() override {
    if (auto display = display_attribute()) return display->rfind("inline", 0) != 0;
    GError* error = nullptr;
    watch_.start();
    AtspiRole role = atspi_accessible_get_role(accessible_.get(), &error);
    if (error != nullptr) {
      g_clear_error(&error);
      return false;
    }
    return is_block_role(role);
  }

  AtspiAccessible* accessible() const { return accessible_.get(); }

 private:
  std::nullopt_t failure(GError** error) {
    std::int32_t code = watch_.failure(error);
    if (first_error_ == 0) first_error_ = code;
    return std::nullopt;
  }

  // The object of the hyperlink that starts at `offset` (web toolkits give every embedded
  // object one, links or not).
  AccessiblePtr hyperlink_object_at(int offset) {
    Ref<AtspiHypertext> hypertext(atspi_accessible_get_hypertext_iface(accessible_.get()));
    if (!hypertext) return nullptr;
    GError* error = nullptr;
    watch_.start();
    gint index = atspi_hypertext_get_link_index(hypertext.get(), offset, &error);
    if (error != nullptr) return failed_object(&error);
    if (index < 0) return nullptr;
    watch_.start();
    Ref<AtspiHyperlink> link(atspi_hypertext_get_link(hypertext.get(), index, &error));
    if (error != nullptr || !link) return failed_object(&error);
    watch_.start();
    AccessiblePtr object(atspi_hyperlink_get_object(link.get(), 0, &error));
    if (error != nullptr) return failed_object(&error);
    return object;
  }

  // Without hyperlinks: the n-th embedded character stands for the n-th child.
  AccessiblePtr child_for_embedded_character(int offset) {
    auto before = characters({0, offset});
    if (!before) return nullptr;
    int index = 0;
    for (std::size_t at = before->find(kEmbeddedObjectCharacter); at != std::string::npos;
         at = before->find(kEmbeddedObjectCharacter, at + 1)) {
      ++index;
    }
    GError* error = nullptr;
    watch_.start();
    AccessiblePtr child(atspi_accessible_get_child_at_index(accessible_.get(), index, &error));
    if (error != nullptr) return failed_object(&error);
    return child;
  }

  AccessiblePtr failed_object(GError** error) {
    failure(error);
    return nullptr;
  }

  // The CSS display of a web toolkit's element ("block", "inline", "list-item"...).
  std::optional<std::string> display_attribute() {
    GError* error = nullptr;
    watch_.start();
    GHashTable* attributes = atspi_accessible_get_attributes(accessible_.get(), &error);
    if (error != nullptr) g_clear_error(&error);
    if (attributes == nullptr) return std::nullopt;
    std::optional<std::string> display;
    if (auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, "display"))) {
      display = value;
    }
    g_hash_table_unref(attributes);
    return display;
  }

  static bool is_block_role(AtspiRole role) {
    switch (role) {
      case ATSPI_ROLE_PARAGRAPH:
      case ATSPI_ROLE_HEADING:
      case ATSPI_ROLE_LIST:
      case ATSPI_ROLE_LIST_ITEM:
      case ATSPI_ROLE_SECTION:
      case ATSPI_ROLE_BLOCK_QUOTE:
      case ATSPI_ROLE_TABLE:
      case ATSPI_ROLE_TABLE_ROW:
      case ATSPI_ROLE_FORM:
      case ATSPI_ROLE_ARTICLE:
      case ATSPI_ROLE_HEADER:
      case ATSPI_ROLE_FOOTER:
      case ATSPI_ROLE_CAPTION:
      case ATSPI_ROLE_FOOTNOTE:
      case ATSPI_ROLE_DOCUMENT_FRAME:
      case ATSPI_ROLE_DOCUMENT_TEXT:
      case ATSPI_ROLE_DOCUMENT_WEB:
        return true;
      default:
        return false;
    }
  }

  AccessiblePtr accessible_;
  CallWatch& watch_;
  std::int32_t& first_error_;
  Ref<AtspiText> text_;
};

AtspiRole role_of(AtspiAccessible* accessible) {
  GError* error = nullptr;
  AtspiRole role = atspi_accessible_get_role(accessible, &error);
  if (error != nullptr) {
    g_clear_error(&error);
    return ATSPI_ROLE_INVALID;
  }
  return role;
}

// A table's cells (and what else holds paragraphs without a text of its own) are this many
// levels below the document at most.
constexpr int kParagraphNestingLimit = 4;

// The objects with a text below `container`, in document order, descending into those without
// one (a table, its rows and cells). False when a call failed or the document is too big.
bool collect_paragraphs(AtspiAccessible* container, int depth, CallWatch& watch,
                        std::int32_t& first_error,
                        std::vector<std::unique_ptr<TextObject>>& paragraphs) {
  GError* error = nullptr;
  watch.start();
  gint count = atspi_accessible_get_child_count(container, &error);
  if (error != nullptr || count < 0 || count > kWalkChildLimit) {
    g_clear_error(&error);
    return false;
  }
  auto children = children_of(container, watch);
  if (!children.ok()) return false;
  for (auto& child : children.value) {
    auto paragraph = std::make_unique<AtspiTextObject>(std::move(child), watch, first_error);
    if (paragraph->has_text()) {
      paragraphs.push_back(std::move(paragraph));
      if (paragraphs.size() > static_cast<std::size_t>(kWalkChildLimit)) return false;
    } else if (depth < kParagraphNestingLimit &&
               !collect_paragraphs(paragraph->accessible(), depth + 1, watch, first_error,
                                   paragraphs)) {
      return false;
    }
  }
  return true;
}

// Office documents make each paragraph an object of its own, under a parent without a text:
// a selection over several paragraphs is a selection in each of them. Those paragraphs (with
// those of tables among them), in document order; nothing when the focused element is not
// such a paragraph, or its document is too big to read whole (the visible part is not the
// selection).
std::optional<std::vector<std::unique_ptr<TextObject>>> document_paragraphs(
    AtspiAccessible* focused, CallWatch& watch, std::int32_t& first_error) {
  AtspiRole role = role_of(focused);
  if (role != ATSPI_ROLE_PARAGRAPH && role != ATSPI_ROLE_HEADING) return std::nullopt;
  GError* error = nullptr;
  watch.start();
  AccessiblePtr parent(atspi_accessible_get_parent(focused, &error));
  if (error != nullptr) g_clear_error(&error);
  if (!parent) return std::nullopt;
  Ref<AtspiText> parent_text(atspi_accessible_get_text_iface(parent.get()));
  if (parent_text) return std::nullopt;  // a web toolkit's paragraph: the parent's text has it
  std::vector<std::unique_ptr<TextObject>> paragraphs;
  if (!collect_paragraphs(parent.get(), 0, watch, first_error, paragraphs)) return std::nullopt;
  return paragraphs;
}

// The focused element's selection, completed from the objects embedded in it and, in an office
// document, from every paragraph it covers. A text that cannot be completed is no text: an
// answer with an object replacement character in it would be wrong without anyone noticing.
SelectedTextQuery read_selected_text(AtspiAccessible* element, CallWatch& watch) {
  std::int32_t first_error = 0;
  watch.start();
  AtspiTextObject focused(add_ref(element), watch, first_error);
  if (!focused.has_text()) {
    std::int32_t code = watch.failure(nullptr);
    return failed(Outcome::NoSelectedText,
                  code == kAtspiCallTimedOut ? code : kAtspiNoTextInterface);
  }
  std::optional<std::string> selected;
  if (auto paragraphs = document_paragraphs(element, watch, first_error)) {
    selected = selected_text_across(*paragraphs);
  } else {
    selected = selected_text(focused);
  }
  if (!selected || has_embedded_object(*selected)) {
    return failed(Outcome::NoSelectedText, first_error != 0 ? first_error : kAtspiIncompleteText);
  }
  return text_of(std::move(*selected));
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
