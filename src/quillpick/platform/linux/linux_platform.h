#pragma once
// What quillpick's X11 and Wayland backends do alike on any Linux desktop; each backend derives
// its platform from ClipboardPlatform over its own clipboard type.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/process.h"
#include "quillpick/platform/linux/clipboard_pasteboard.h"
#include "quillpick/platform/platform.h"
#include "quillpick/platform/portable_services.h"

namespace quillpick::linux_desktop {

// Applications are told by their window class (WM_CLASS, or a Wayland app_id) in the tables
// of common/linux/app_classes.h; a backend only finds the frontmost one's.
class LinuxWorkspace : public Workspace {
 public:
  bool is_file_manager(std::string_view application_id) override;
  bool is_terminal(std::string_view application_id) override;
};

// The answer of get-selection where the accessibility route found nothing and no copy shortcut
// can be sent; `missing` names what the desktop lacks.
std::string no_copy_shortcut_error(std::string_view missing);

class LinuxPlatform : public Platform {
 public:
  // The desktop session's lock, the same one whichever display server this process talks to.
  std::unique_ptr<SessionLock> lock_session() final;

 protected:
  // The lock's holder may have its shortcut modifier down right now and let go of it at any
  // moment: a backend that sees the user's held modifiers stops trusting them here.
  virtual void session_lock_timed_out() {}
};

// The pasteboard over the display server's clipboard object C, and the services every Linux
// backend has alike.
template <SessionClipboard C>
class ClipboardPlatform : public LinuxPlatform {
 public:
  // The text the copy route put back must stay pasteable after the process ends; the answer
  // is already on stdout, so the hand-over delays nothing the host reads. It is made under the
  // session's lock: another of our processes reading the clipboard meanwhile would find it
  // empty, and one writing it would have its content displaced by the keeper's.
  ~ClipboardPlatform() override {
    if (!pasteboard_ || !pasteboard_->wrote()) return;
    common::end_answer_stream();
    const auto session = lock_session();
    if (auto clipboard = C::instance()) {
      if (auto error = clipboard.value()->persist_on_exit()) {
        system_log_.log("[quillpick] Clipboard not kept after exit: " + *error);
      }
    }
  }

  std::shared_ptr<Pasteboard> general_pasteboard() override {
    std::lock_guard lock(pasteboard_mutex_);
    if (pasteboard_) return pasteboard_;
    auto clipboard = C::instance();
    if (!clipboard) {
      system_log_.log("[quillpick] Clipboard unavailable: " + clipboard.error());
      return std::make_shared<UnavailablePasteboard>();
    }
    pasteboard_ = std::make_shared<ClipboardPasteboard<C>>(*clipboard.value(), system_log_);
    return pasteboard_;
  }

  WorkQueue& queue() override { return queue_; }
  SystemLog& system_log() override { return system_log_; }
  RichText& rich_text() override { return rich_text_; }

 protected:
  ProcessSystemLog system_log_;

 private:
  std::mutex pasteboard_mutex_;
  std::shared_ptr<ClipboardPasteboard<C>> pasteboard_;
  ThreadWorkQueue queue_;
  PortableRichText rich_text_;
};

}  // namespace quillpick::linux_desktop
