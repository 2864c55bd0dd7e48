#include "quillpick/platform/linux/clipboard_pasteboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clipboard/memory_transport.h"
#include "quillpick/pasteboard_services.h"

namespace {

using common::MaybeError;
using common::clipboard::MemoryTransport;
using common::clipboard::Outcome;
using common::clipboard::Reader;
using quillpick::PasteboardType;

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

// Stands in for either display server's clipboard: reads go through a reader over the memory
// transport and answer what the test put in; writes are recorded and fail when the test says so.
struct FakeClipboard {
  MemoryTransport transport;
  Reader read_rules{transport};
  MaybeError clear_error;
  MaybeError set_error;
  Strings writes;

  Reader& reader() { return read_rules; }
  MaybeError clear() {
    writes.push_back("clear");
    return clear_error;
  }
  MaybeError set_text(std::string value) {
    writes.push_back("set " + value);
    return set_error;
  }
  MaybeError set_snapshot(const common::clipboard::Snapshot& snapshot) {
    writes.push_back("put back " + std::to_string(snapshot.forms.size()) + " types");
    return set_error;
  }
};

using Pasteboard = quillpick::linux_desktop::ClipboardPasteboard<FakeClipboard>;

struct RecordingLog final : quillpick::SystemLog {
  void log(std::string_view line) override { lines.emplace_back(line); }
  Strings lines;
};

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Restoring the user's earlier text is the one write whose failure nothing else reports: each
// failed step leaves exactly one line, naming the step and the clipboard's reason, never the text.
TEST(ClipboardPasteboard, RestoreLogsEachFailedWriteWithoutTheText) {
  constexpr std::string_view kSaved = "the user's earlier clipboard text";
  constexpr const char* kRefused = "the X server named another owner";
  constexpr const char* kTimedOut = "the compositor did not confirm the selection";
  const struct {
    const char* name;
    MaybeError clear_error;
    MaybeError set_error;
    Strings lines;
  } cases[] = {
      {"both succeed", std::nullopt, std::nullopt, {}},
      {"clear fails",
       kRefused,
       std::nullopt,
       {std::string("[quillpick] Failed to clear the clipboard: ") + kRefused}},
      {"set fails",
       std::nullopt,
       kTimedOut,
       {std::string("[quillpick] Failed to set the text of the clipboard: ") + kTimedOut}},
      {"both fail",
       kRefused,
       kTimedOut,
       {std::string("[quillpick] Failed to clear the clipboard: ") + kRefused,
        std::string("[quillpick] Failed to set the text of the clipboard: ") + kTimedOut}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClipboard clipboard;
    clipboard.clear_error = c.clear_error;
    clipboard.set_error = c.set_error;
    RecordingLog log;
    Pasteboard pasteboard(clipboard, log);
    EXPECT_FALSE(pasteboard.wrote());

    quillpick::restorePlainText(pasteboard, kSaved);

    EXPECT_EQ(log.lines, c.lines);
    for (const std::string& line : log.lines) EXPECT_EQ(line.find(kSaved), std::string::npos);
    // A failed clear does not stop the text from being put back.
    EXPECT_EQ(clipboard.writes, (Strings{"clear", "set " + std::string(kSaved)}));
    // Even a failed write may have changed the selection's owner: the exit hand-over must run.
    EXPECT_TRUE(pasteboard.wrote());
  }
}

TEST(ClipboardPasteboard, ReadsMapTheFormsOntoTheClipboardsReads) {
  FakeClipboard clipboard;
  clipboard.transport.put("UTF8_STRING", "plain");
  clipboard.transport.put("text/html", "<b>bold</b>");
  clipboard.transport.put("text/rtf", "{\\rtf1 x}");
  clipboard.transport.put(
      "text/uri-list", "file:///tmp/a%20b\r\nhttps://example.org/page\r\nFILE:///home/u/c.txt\r\n");
  clipboard.transport.put("x-special/gnome-copied-files", "copy\nfile:///tmp/one\nfile:///tmp/two");
  RecordingLog log;
  Pasteboard pasteboard(clipboard, log);

  EXPECT_EQ(pasteboard.types(), (Strings{"UTF8_STRING", "text/html", "text/rtf", "text/uri-list",
                                         "x-special/gnome-copied-files"}));
  EXPECT_EQ(pasteboard.string_for_type(PasteboardType::String), "plain");
  EXPECT_EQ(pasteboard.string_for_type(PasteboardType::Html), "<b>bold</b>");
  EXPECT_EQ(pasteboard.string_for_type(PasteboardType::Rtf), std::nullopt);
  EXPECT_EQ(pasteboard.data_for_type(PasteboardType::String), bytes_of("plain"));
  EXPECT_EQ(pasteboard.data_for_type(PasteboardType::Html), bytes_of("<b>bold</b>"));
  EXPECT_EQ(pasteboard.data_for_type(PasteboardType::Rtf), bytes_of("{\\rtf1 x}"));

  // Only the file URLs, decoded to paths.
  auto objects = pasteboard.read_file_url_objects();
  ASSERT_TRUE(objects.has_value());
  ASSERT_EQ(objects->size(), 2u);
  EXPECT_TRUE((*objects)[0].is_url);
  EXPECT_EQ((*objects)[0].path, "/tmp/a b");
  EXPECT_TRUE((*objects)[1].is_url);
  EXPECT_EQ((*objects)[1].path, "/home/u/c.txt");

  // The copied files' URIs as they are, one item each.
  using Items = std::vector<std::optional<std::string>>;
  EXPECT_EQ(pasteboard.item_file_url_strings(), (Items{"file:///tmp/one", "file:///tmp/two"}));
  EXPECT_FALSE(pasteboard.file_name_list().has_value());

  // Reading never counts as writing: the exit hand-over would otherwise keep someone else's
  // clipboard alive as ours.
  EXPECT_FALSE(pasteboard.wrote());
  EXPECT_TRUE(clipboard.writes.empty());
  EXPECT_TRUE(log.lines.empty());
}

// A failed read, a form not offered and a list with nothing usable in it all read as nothing;
// only the failed reads leave a line in quillpick's log.
TEST(ClipboardPasteboard, FailedOrEmptyReadsFindNothing) {
  FakeClipboard failing;
  failing.transport.list_with(Outcome::Failed, "no owner answered");

  FakeClipboard empty;  // nothing offered at all
  FakeClipboard no_file_urls;
  no_file_urls.transport.put("text/uri-list", "https://example.org/\nmailto:someone@example.org");

  const struct {
    const char* name;
    FakeClipboard* clipboard;
    std::optional<Strings> types;
    bool logged;
  } cases[] = {{"failing", &failing, std::nullopt, true},
               {"empty", &empty, Strings{}, false},
               {"no file URLs", &no_file_urls, Strings{"text/uri-list"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLog log;
    Pasteboard pasteboard(*c.clipboard, log);
    EXPECT_EQ(pasteboard.types(), c.types);
    for (PasteboardType type : {PasteboardType::String, PasteboardType::Html}) {
      EXPECT_EQ(pasteboard.string_for_type(type), std::nullopt);
    }
    for (PasteboardType type :
         {PasteboardType::String, PasteboardType::Html, PasteboardType::Rtf}) {
      EXPECT_EQ(pasteboard.data_for_type(type), std::nullopt);
    }
    EXPECT_FALSE(pasteboard.read_file_url_objects().has_value());
    EXPECT_EQ(pasteboard.item_file_url_strings(), std::nullopt);
    EXPECT_EQ(!log.lines.empty(), c.logged);
    for (const std::string& line : log.lines) {
      EXPECT_EQ(line.rfind("[quillpick] Clipboard ", 0), 0u) << line;
      EXPECT_NE(line.find("could not be read: no owner answered"), std::string::npos) << line;
    }
  }
}

// The saved content goes back in one write, logged without its bytes when refused; an empty
// clipboard or one whose text cannot be read saves nothing, so nothing is put back.
TEST(ClipboardPasteboard, SavedContentsGoBackInOneWrite) {
  FakeClipboard clipboard;
  clipboard.transport.put("image/png", "secret png");
  RecordingLog log;
  Pasteboard pasteboard(clipboard, log);
  auto saved = pasteboard.save_contents();
  ASSERT_TRUE(saved.has_value());
  ASSERT_EQ(saved->forms.size(), 1u);
  EXPECT_EQ(*saved->forms[0].bytes, "secret png");
  EXPECT_FALSE(pasteboard.wrote());

  clipboard.set_error = "the X server named another owner";
  pasteboard.restore_contents(*saved);
  EXPECT_EQ(clipboard.writes, Strings{"put back 1 types"});
  EXPECT_EQ(log.lines, Strings{"[quillpick] Failed to put the saved content back on the "
                               "clipboard: the X server named another owner"});
  EXPECT_TRUE(pasteboard.wrote());

  FakeClipboard empty;
  FakeClipboard stalled;
  stalled.transport.answer_with("UTF8_STRING", {Outcome::Stalled, {}, {}, {}, false, 0});
  for (FakeClipboard* nothing : {&empty, &stalled}) {
    RecordingLog quiet;
    EXPECT_EQ(Pasteboard(*nothing, quiet).save_contents(), std::nullopt);
  }
}

}  // namespace
