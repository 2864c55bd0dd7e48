#include "common/clipboard/snapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/clipboard/memory_transport.h"
#include "common/clipboard/reader.h"

namespace {

using common::clipboard::Fetched;
using common::clipboard::MemoryTransport;
using common::clipboard::Offered;
using common::clipboard::Outcome;
using common::clipboard::Reader;
using common::clipboard::ReadLimits;
using common::clipboard::Snapshot;
using common::clipboard::SnapshotLimits;
using common::clipboard::Transport;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// Content every case carries somewhere; no log line may ever hold it.
constexpr std::string_view kSecret = "secret";

// The owner of the memory transport, taking virtual time for each type it converts.
class SlowOwner final : public Transport {
 public:
  MemoryTransport memory;
  std::map<std::string, std::chrono::milliseconds> costs;
  std::chrono::steady_clock::time_point now{};

  std::optional<std::uint64_t> ownership() override { return memory.ownership(); }
  Offered offered(const ReadLimits& limits) override { return memory.offered(limits); }
  Fetched fetch(std::string_view type, const ReadLimits& limits) override {
    if (auto cost = costs.find(std::string(type)); cost != costs.end()) now += cost->second;
    return memory.fetch(type, limits);
  }
};

// "text: T | name=bytes, name=<text>, ..." (items after the first as "2:name=..."), or the error.
std::string shown(const common::Result<Snapshot>& snapshot) {
  if (!snapshot) return "error: " + snapshot.error();
  std::string out = "text: " + (snapshot->text ? *snapshot->text : std::string("<none>")) + " |";
  for (const auto& form : snapshot->forms) {
    out += " ";
    if (form.item != 0) out += std::to_string(form.item + 1) + ":";
    out += form.name + "=" + (form.bytes ? *form.bytes : std::string("<text>"));
    if (form.type != form.name) out += "(" + form.type + ")";
  }
  return out;
}

Fetched answer(Outcome outcome, std::string reason = {}) {
  return Fetched{outcome, {}, {}, std::move(reason), false, 0};
}

void put_text(MemoryTransport& t, std::string text) {
  t.put("UTF8_STRING", text);
  t.put("TEXT", text);
  t.put("STRING", text);
  t.put("text/plain;charset=utf-8", std::move(text));
}

SnapshotLimits small(std::size_t form_bytes, std::size_t total_bytes, std::size_t types = 64) {
  return SnapshotLimits{form_bytes, total_bytes, types, 2000ms, {}};
}

// Every rule of the snapshot, once, on the in-memory transport. `requests` is what the owner
// was asked, in order (empty: not checked).
TEST(ClipboardSnapshot, Rules) {
  const struct Case {
    const char* name;
    std::function<void(SlowOwner&)> owner;
    std::string expected;
    Strings logs = {};
    Strings requests = {};
    SnapshotLimits limits = {};
    bool text_only = false;
  } cases[] = {
      {"a text alone: read once, its other names served from it; nothing logged",
       [](SlowOwner& o) {
         o.memory.put("TARGETS", "");
         put_text(o.memory, "secret text");
       },
       "text: secret text | UTF8_STRING=<text> TEXT=<text> STRING=<text> "
       "text/plain;charset=utf-8=<text>",
       {},
       {"TARGETS", "UTF8_STRING"},
       {},
       true},
      {"an image alone, byte for byte",
       [](SlowOwner& o) { o.memory.put("image/png", std::string("\x89PNG\0secret", 11)); },
       "text: <none> | image/png=" + std::string("\x89PNG\0secret", 11),
       {},
       {"TARGETS", "image/png"}},
      {"mixed content keeps the owner's order and labels",
       [](SlowOwner& o) {
         o.memory.put("text/html", "<b>secret</b>");
         put_text(o.memory, "secret");
         o.memory.answer_with("COMPOUND_TEXT",
                              Fetched{Outcome::Done, "COMPOUND_TEXT", "ctext", {}, false, 0});
         o.memory.answer_with("image/png",
                              Fetched{Outcome::Done, "PNG_LABEL", "png", {}, false, 0});
         o.memory.put("text/uri-list", "file:///tmp/secret\r\n");
       },
       "text: secret | text/html=<b>secret</b> UTF8_STRING=<text> TEXT=secret STRING=secret "
       "text/plain;charset=utf-8=secret COMPOUND_TEXT=ctext image/png=png(PNG_LABEL) "
       "text/uri-list=file:///tmp/secret\r\n",
       {},
       {"TARGETS", "UTF8_STRING", "text/html", "image/png", "text/uri-list", "TEXT", "STRING",
        "text/plain;charset=utf-8", "COMPOUND_TEXT"}},
      {"a GTK program's text, COMPOUND_TEXT among its names, is a text alone: read once",
       [](SlowOwner& o) {
         o.memory.put("UTF8_STRING", "secret");
         o.memory.put("COMPOUND_TEXT", "secret");
         o.memory.put("TEXT", "secret");
         o.memory.put("STRING", "secret");
       },
       "text: secret | UTF8_STRING=<text> COMPOUND_TEXT=<text> TEXT=<text> STRING=<text>",
       {},
       {"TARGETS", "UTF8_STRING"},
       {},
       true},
      {"COMPOUND_TEXT without a text to serve it is kept as it came",
       [](SlowOwner& o) {
         o.memory.put("COMPOUND_TEXT", "\x1b-Asecret");
         o.memory.put("text/html", "<i>secret</i>");
       },
       "text: <none> | COMPOUND_TEXT=\x1b-Asecret text/html=<i>secret</i>",
       {},
       {"TARGETS", "COMPOUND_TEXT", "text/html"}},
      {"beside other types a text name keeps the bytes its owner sends, else the text serves it",
       [](SlowOwner& o) {
         o.memory.put("text/html", "<p>caf\xC3\xA9</p>");
         o.memory.put("UTF8_STRING", "caf\xC3\xA9");
         o.memory.put("STRING", "caf\xC3\xA9");  // UTF-8 under STRING, as wl-copy sends it
         o.memory.answer_with("TEXT", answer(Outcome::Failed, "the connection was lost"));
       },
       "text: café | text/html=<p>café</p> UTF8_STRING=<text> STRING=café TEXT=<text>",
       {"Clipboard snapshot left out 1 type (kept 2 types of 17 bytes beside the text): TEXT: "
        "the connection was lost (served from the text instead)"}},
      {"meta targets and repeats are never asked for",
       [](SlowOwner& o) {
         for (const char* meta :
              {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE", "INSERT_SELECTION",
               "INSERT_PROPERTY", "PIXMAP", "CLIENT_WINDOW"}) {
           o.memory.put(meta, "x");
         }
         o.memory.put("text/html", "<i>secret</i>");
         o.memory.put("text/html", "<i>secret</i>");
       },
       "text: <none> | text/html=<i>secret</i>",
       {},
       {"TARGETS", "text/html"}},
      {"a type the owner refuses is left out without a word",
       [](SlowOwner& o) {
         o.memory.answer_with("GTK_TEXT_BUFFER_CONTENTS", answer(Outcome::Absent, "refused"));
         put_text(o.memory, "secret");
       },
       "text: secret | UTF8_STRING=<text> TEXT=<text> STRING=<text> "
       "text/plain;charset=utf-8=<text>",
       {},
       {},
       {},
       true},
      {"over the per-type limit: that type is left out, named with its size",
       [](SlowOwner& o) {
         o.memory.put("image/bmp", "secret 123456");
         o.memory.put("image/png", "png");
         o.memory.put("UTF8_STRING", "a text longer than the limits: it is kept all the same");
       },
       "text: a text longer than the limits: it is kept all the same | image/png=png "
       "UTF8_STRING=<text>",
       {"Clipboard snapshot left out 1 type (kept 1 type of 3 bytes beside the text): "
        "image/bmp: the clipboard content is larger than the read limit of 8 bytes "
        "(13 bytes seen)"},
       {"TARGETS", "UTF8_STRING", "image/bmp", "image/png"},
       small(8, 100)},
      {"over the total limit: what no longer fits is left out, smaller ones still kept",
       [](SlowOwner& o) {
         o.memory.put("image/png", "secret");
         o.memory.put("image/bmp", "123456");
         o.memory.put("text/html", "<p>");
         o.memory.put("image/tiff", "1");
         o.memory.put("image/gif", "gif");
       },
       "text: <none> | image/png=secret text/html=<p> image/tiff=1",
       {"Clipboard snapshot left out 2 types (kept 3 types of 10 bytes beside the text): "
        "image/bmp: the clipboard content is larger than the read limit of 4 bytes "
        "(6 bytes seen); 1 type not asked: the total limit of 10 bytes was reached"},
       {"TARGETS", "image/png", "image/bmp", "text/html", "image/tiff"},
       small(8, 10)},
      {"beyond the type limit: the rest are not asked; the text names do not count",
       [](SlowOwner& o) {
         put_text(o.memory, "text");
         for (const char* type : {"a/1", "a/2", "a/3", "a/4"}) o.memory.put(type, type);
       },
       "text: text | UTF8_STRING=<text> TEXT=text STRING=text text/plain;charset=utf-8=text "
       "a/1=a/1 a/2=a/2",
       {"Clipboard snapshot left out 2 types (kept 5 types of 18 bytes beside the text); 2 types "
        "not asked: more than 2 types offered"},
       {"TARGETS", "UTF8_STRING", "a/1", "a/2", "TEXT", "STRING", "text/plain;charset=utf-8"},
       small(100, 100, 2)},
      {"out of time: no new type is asked, the one under way is kept",
       [](SlowOwner& o) {
         o.memory.put("image/png", "png");
         o.memory.put("image/x-xpixmap", "xpm");
         o.memory.put("image/bmp", "bmp");
         o.costs = {{"image/png", 1500ms}, {"image/x-xpixmap", 600ms}};
       },
       "text: <none> | image/png=png image/x-xpixmap=xpm",
       {"Clipboard snapshot left out 1 type (kept 2 types of 6 bytes beside the text); 1 type not "
        "asked: 2000 ms had passed since the snapshot began"},
       {"TARGETS", "image/png", "image/x-xpixmap"}},
      {"a stalled type is left out and its owner not asked again; the text stays",
       [](SlowOwner& o) {
         put_text(o.memory, "secret");
         o.memory.answer_with("image/png", answer(Outcome::Stalled));
         o.memory.put("text/html", "<b>");
       },
       "text: secret | UTF8_STRING=<text> TEXT=<text> STRING=<text> "
       "text/plain;charset=utf-8=<text>",
       {"Clipboard snapshot left out 2 types (kept 0 types of 0 bytes beside the text): "
        "image/png: timed out waiting for the clipboard owner to send image/png; 1 type not "
        "asked: the owner stopped answering"},
       {"TARGETS", "UTF8_STRING", "image/png"},
       {},
       true},
      {"a broken transfer leaves out its type only",
       [](SlowOwner& o) {
         o.memory.answer_with("image/png", answer(Outcome::Failed, "the connection was lost"));
         o.memory.put("text/html", "<b>");
       },
       "text: <none> | text/html=<b>",
       {"Clipboard snapshot left out 1 type (kept 1 type of 3 bytes beside the text): "
        "image/png: the connection was lost"}},
      {"no proper text under a text name: the name is not kept",
       [](SlowOwner& o) {
         o.memory.put("UTF8_STRING", "secret \xC0\x80");
         o.memory.put("image/png", "png");
       },
       "text: <none> | image/png=png"},
      {"damaged UTF-8 with a proper text beside it: every text name serves that text",
       [](SlowOwner& o) {
         o.memory.put("UTF8_STRING", "secret \xC0\x80");
         o.memory.put("STRING", "caf\xE9");
       },
       "text: café | UTF8_STRING=<text> STRING=<text>",
       {},
       {"TARGETS", "UTF8_STRING", "STRING"},
       {},
       true},
      {"the text cannot be read: no snapshot, logged as the text read logs it",
       [](SlowOwner& o) {
         o.memory.answer_with("UTF8_STRING", answer(Outcome::Stalled));
         o.memory.put("image/png", "png");
       },
       "error: timed out waiting for the clipboard owner to send UTF8_STRING",
       {"Clipboard text could not be read: timed out waiting for the clipboard owner to send "
        "UTF8_STRING"},
       {"TARGETS", "UTF8_STRING"}},
      {"the types cannot be listed: no snapshot",
       [](SlowOwner& o) { o.memory.list_with(Outcome::Failed, "the connection was lost"); },
       "error: the connection was lost",
       {"Clipboard text could not be read: the connection was lost"}},
      {"an owner that lists no types: its text alone",
       [](SlowOwner& o) {
         o.memory.put("TEXT", "secret");
         o.memory.put("image/png", "png");
         o.memory.list_with(Outcome::Absent);
       },
       "text: secret | UTF8_STRING=<text> text/plain;charset=utf-8=<text> STRING=<text> "
       "TEXT=<text> text/plain=<text>",
       {},
       {"TARGETS", "UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"},
       {},
       true},
      {"nobody owns the clipboard: an empty snapshot",
       [](SlowOwner&) {},
       "text: <none> |",
       {},
       {"TARGETS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlowOwner owner;
    c.owner(owner);
    Reader reader(owner);
    Strings logs;
    reader.set_log([&](std::string_view line) { logs.emplace_back(line); });
    SnapshotLimits limits = c.limits;
    limits.now = [&owner] { return owner.now; };
    auto snapshot = reader.read_snapshot(limits);
    EXPECT_EQ(shown(snapshot), c.expected);
    EXPECT_EQ(logs, c.logs);
    if (!c.requests.empty()) {
      EXPECT_EQ(owner.memory.requests(), c.requests);
    }
    if (snapshot) {
      EXPECT_EQ(snapshot->text_only(), c.text_only);
    }
    for (const std::string& line : logs) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
  }
}

// Owners name their types: a name that would break a log line is shown escaped, and a list of
// thousands of failures stays one bounded line.
TEST(ClipboardSnapshot, LeftOutTypesMakeOneBoundedLogLine) {
  MemoryTransport owner;
  owner.put("bad\nname", "secret 1234");
  for (int i = 0; i < 30; ++i) owner.put("image/t" + std::to_string(i), "secret 1234");
  Reader reader(owner);
  Strings logs;
  reader.set_log([&](std::string_view line) { logs.emplace_back(line); });
  auto snapshot = reader.read_snapshot(small(4, 100));
  ASSERT_TRUE(snapshot);
  EXPECT_TRUE(snapshot->empty());
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].find('\n'), std::string::npos);
  EXPECT_NE(logs[0].find("bad\\u000aname: the clipboard content is larger"), std::string::npos);
  EXPECT_NE(logs[0].find("; 11 more types left out"), std::string::npos) << logs[0];
  EXPECT_LT(logs[0].size(), 3000u);
}

// A pasteboard of several items: one budget for all, the first text the text, and the text
// names of later items saved as bytes of their own.
TEST(ClipboardSnapshot, ItemsShareOneBudgetAndTheFirstText) {
  MemoryTransport first, second, third;
  first.put("public.file-url", "file:///a");
  second.put("public.utf8-plain-text", "second's text");
  second.put("public.file-url", "file:///b");
  third.put("public.utf8-plain-text", "third's text");
  third.put("public.file-url", "file:///c");
  Reader a(first), b(second), c(third);
  Reader* items[] = {&a, &b, &c};
  static constexpr std::string_view kText[] = {"public.utf8-plain-text"};
  auto snapshot = common::clipboard::read_snapshot(items, small(100, 30), {kText, {}});
  EXPECT_EQ(shown(snapshot),
            "text: second's text | public.file-url=file:///a 2:public.utf8-plain-text=<text> "
            "2:public.file-url=file:///b 3:public.utf8-plain-text=third's text");
  EXPECT_EQ(snapshot->items(), 3u);
  EXPECT_FALSE(snapshot->text_only());
}

}  // namespace
