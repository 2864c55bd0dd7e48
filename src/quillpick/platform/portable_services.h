#pragma once
// Services that every backend can share because they need nothing beyond the C++ library and
// the process's standard streams: a thread-backed work queue, the process log (system_log.cpp
// on POSIX systems, system_log_win32.cpp on Windows) and the RTF converter.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillpick/platform/platform.h"

namespace quillpick {

// Each work item runs on a detached thread of its own. A one-shot process submits at most two
// reads, so a pool would only cost start-up time; a detached item that outlives its caller keeps
// alive whatever it captured.
class ThreadWorkQueue final : public WorkQueue {
 public:
  std::shared_ptr<Semaphore> make_semaphore() override;
  void dispatch_async(std::function<void()> work) override;
};

// "[quillpick] ..." lines behind a local date, time and "quillpick[pid]" on standard error, and
// the same line to syslog(3) (on Windows: to the debugger output). The line is always passed as
// data, never as a format.
class ProcessSystemLog final : public SystemLog {
 public:
  void log(std::string_view line) override;
};

// RTF to HTML through the portable converter of quillpick/rtf_to_html.h.
class PortableRichText final : public RichText {
 public:
  std::optional<std::string> rtf_to_html(const std::vector<std::uint8_t>& rtf) override;
};

// A pasteboard that holds nothing and refuses writes, for when there is no clipboard to be had.
// Its URL parsing recognises nothing; a backend that can parse URLs overrides it.
class EmptyPasteboard : public Pasteboard {
 public:
  std::optional<std::vector<std::string>> types() override { return std::nullopt; }
  std::optional<std::string> string_for_type(PasteboardType) override { return std::nullopt; }
  std::optional<std::vector<std::uint8_t>> data_for_type(PasteboardType) override {
    return std::nullopt;
  }
  std::optional<std::vector<UrlObject>> read_file_url_objects() override { return std::nullopt; }
  std::optional<std::vector<std::optional<std::string>>> item_file_url_strings() override {
    return std::nullopt;
  }
  std::optional<PropertyList> file_name_list() override { return std::nullopt; }
  void clear_contents() override {}
  void set_string(std::string_view) override {}
  std::optional<common::clipboard::Snapshot> save_contents() override { return std::nullopt; }
  void restore_contents(const common::clipboard::Snapshot&) override {}
  ParsedUrl parse_url(std::string_view) override { return ParsedUrl{}; }
};

// The stderr form of a log line, without the line feed: "YYYY-MM-DD HH:MM:SS.mmm quillpick[pid] "
// followed by the line. `epoch_seconds` is read on the local time zone.
std::string decorateLogLine(double epoch_seconds, long pid, std::string_view line);

}  // namespace quillpick
