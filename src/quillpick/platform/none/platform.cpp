// Backend for systems without a supported desktop: the process is never trusted, nothing is
// focused, the pasteboard is empty and refuses writes, and no key event can be made.
#include "quillpick/platform/platform.h"
#include "common/keyboard/keyboard.h"
#include "quillpick/platform/portable_services.h"

namespace quillpick {
namespace {

// The code reported for every accessibility query: there is no accessibility service.
constexpr std::int32_t kNoAccessibilityService = -1;

class NoAccessibility final : public Accessibility {
 public:
  bool is_trusted() override { return false; }
  bool is_trusted_with_prompt() override { return false; }
  SelectedTextQuery focused_selected_text() override {
    return SelectedTextQuery{
        SelectedTextQuery::Outcome::NoFocusedElement, kNoAccessibilityService, {}};
  }
};

class NoWorkspace final : public Workspace {
 public:
  std::optional<std::string> frontmost_application_id() override { return std::nullopt; }
  bool is_file_manager(std::string_view) override { return false; }
};

class NoPlatform final : public Platform {
 public:
  Accessibility& accessibility() override { return accessibility_; }
  Workspace& workspace() override { return workspace_; }
  std::shared_ptr<Pasteboard> general_pasteboard() override { return pasteboard_; }
  Keyboard& keyboard() override { return keyboard_; }
  Clock& clock() override { return clock_; }
  WorkQueue& queue() override { return queue_; }
  SystemLog& system_log() override { return log_; }
  RichText& rich_text() override { return rich_text_; }

 private:
  NoAccessibility accessibility_;
  NoWorkspace workspace_;
  std::shared_ptr<EmptyPasteboard> pasteboard_ = std::make_shared<EmptyPasteboard>();
  common::UnavailableKeyboard keyboard_{"no input backend on this platform"};
  common::SystemClock clock_;
  ThreadWorkQueue queue_;
  ProcessSystemLog log_;
  PortableRichText rich_text_;
};

}  // namespace

std::unique_ptr<Platform> make_platform() {
  return std::make_unique<NoPlatform>();
}

}  // namespace quillpick
