#include "common/clipboard/reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "common/clipboard/errors.h"
#include "common/clipboard/memory_transport.h"

namespace {

using common::Result;
using common::clipboard::Fetched;
using common::clipboard::kNoTextError;
using common::clipboard::kStalledOwnerError;
using common::clipboard::MemoryTransport;
using common::clipboard::Outcome;
using common::clipboard::Reader;
using common::clipboard::ReadLimits;
using Strings = std::vector<std::string>;

// Content every case carries somewhere; no log line may ever hold it.
constexpr std::string_view kSecret = "secret";

std::string joined(const Strings& lines) {
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "|") + line;
  return out;
}

// Reads one after the other (a braced list is evaluated in order), joined with " / ".
std::string in_turn(std::initializer_list<std::string> reads) {
  std::string out;
  for (const std::string& read : reads) out += (out.empty() ? "" : " / ") + read;
  return out;
}

template <class T>
std::string shown(const Result<T>& result, std::function<std::string(const T&)> show) {
  return result ? show(*result) : "error: " + result.error();
}

std::string text(Reader& reader) {
  return shown<std::string>(reader.read_text(), [](auto& t) { return "text: " + t; });
}
std::string html(Reader& reader) {
  return shown<std::optional<std::string>>(
      reader.read_html(), [](auto& h) { return h ? "html: " + *h : std::string("none"); });
}
std::string rtf(Reader& reader) {
  return shown<std::optional<std::vector<std::uint8_t>>>(reader.read_rtf(), [](auto& r) {
    return r ? "rtf: " + std::string(r->begin(), r->end()) : std::string("none");
  });
}
std::string uris(Reader& reader) {
  return shown<Strings>(reader.read_uri_list(), [](auto& l) { return "uris: " + joined(l); });
}
std::string files(Reader& reader) {
  return shown<Strings>(reader.read_gnome_copied_files(),
                        [](auto& l) { return "files: " + joined(l); });
}
std::string targets(Reader& reader) {
  return shown<Strings>(reader.targets(), [](auto& l) { return "targets: " + joined(l); });
}

Fetched answer(Outcome outcome, std::string reason = {}) {
  return Fetched{outcome, {}, {}, std::move(reason), false, 0};
}

// Every rule of reading, once, on the in-memory transport. `requests` is what the owner was
// asked, in order (empty: not checked).
TEST(ClipboardReader, Rules) {
  const std::string stall_text = "timed out waiting for the clipboard owner to send UTF8_STRING";
  const struct Case {
    const char* name;
    std::function<void(MemoryTransport&)> owner;
    // What one or more reads gave, joined with " / ".
    std::function<std::string(Reader&, MemoryTransport&)> read;
    std::string expected;
    Strings logs;
    Strings requests;
    std::size_t max_bytes = common::clipboard::kMaxReadBytes;
  } cases[] = {
      {"UTF8_STRING comes first of the text forms",
       [](MemoryTransport& t) {
         t.put("STRING", "caf\xE9");
         t.put("text/plain", "secret");
         t.put("UTF8_STRING", "café secret");
       },
       [](Reader& r, MemoryTransport&) { return text(r); },
       "text: café secret",
       {},
       {"TARGETS", "UTF8_STRING"}},
      {"forms that are no text, refused or absent fall through to the next",
       [](MemoryTransport& t) {
         t.put("UTF8_STRING", "\xFF\xFE secret");  // not UTF-8
         t.answer_with("text/plain;charset=utf-8", answer(Outcome::Absent, "refused"));
         t.put("STRING", "caf\xE9");  // Latin-1
       },
       [](Reader& r, MemoryTransport&) { return text(r); },
       "text: café",
       {},
       {"TARGETS", "UTF8_STRING", "text/plain;charset=utf-8", "STRING"}},
      {"text/plain last, invalid UTF-8 there taken as Latin-1",
       [](MemoryTransport& t) { t.put("text/plain", "\xE9t\xE9"); },
       [](Reader& r, MemoryTransport&) { return text(r); },
       "text: été",
       {},
       {"TARGETS", "text/plain"}},
      {"only damaged UTF-8: no text, and nothing logged",
       [](MemoryTransport& t) { t.put("UTF8_STRING", "secret \xC0\x80"); },
       [](Reader& r, MemoryTransport&) { return text(r); },
       "error: " + std::string(kNoTextError),
       {},
       {"TARGETS", "UTF8_STRING"}},
      {"nobody owns the clipboard",
       [](MemoryTransport&) {},
       [](Reader& r, MemoryTransport&) {
         return in_turn({text(r), targets(r), files(r)});
       },
       "error: " + std::string(kNoTextError) + " / targets:  / files: ",
       {},
       {"TARGETS", "TARGETS", "TARGETS"}},
      {"an owner that lists no forms is asked for each in turn",
       [](MemoryTransport& t) {
         t.put("TEXT", "secret");
         t.list_with(Outcome::Absent);
       },
       [](Reader& r, MemoryTransport&) {
         return in_turn({text(r), targets(r)});
       },
       "text: secret / targets: ",
       {},
       {"TARGETS", "UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT", "TARGETS"}},
      {"past the cap: an error with the sizes, logged without the content",
       [](MemoryTransport& t) { t.put("UTF8_STRING", "secret 12"); },
       [](Reader& r, MemoryTransport&) { return text(r); },
       "error: the clipboard content is larger than the read limit of 8 bytes (9 bytes seen)",
       {"Clipboard text could not be read: the clipboard content is larger than the read limit "
        "of 8 bytes (9 bytes seen)"},
       {"TARGETS", "UTF8_STRING"},
       8},
      {"at the cap exactly: read",
       [](MemoryTransport& t) { t.put("UTF8_STRING", "secret12"); },
       [](Reader& r, MemoryTransport&) { return text(r); },
       "text: secret12",
       {},
       {},
       8},
      {"a broken transfer ends the read, not the next form",
       [](MemoryTransport& t) {
         t.answer_with("UTF8_STRING", answer(Outcome::Failed, "the connection was lost"));
         t.put("STRING", "secret");
       },
       [](Reader& r, MemoryTransport&) { return text(r); },
       "error: the connection was lost",
       {"Clipboard text could not be read: the connection was lost"},
       {"TARGETS", "UTF8_STRING"}},
      {"gnome-copied-files: the copy or cut line dropped, any other first line kept",
       [](MemoryTransport&) {},
       [](Reader& r, MemoryTransport& t) {
         std::string out;
         for (const char* list :
              {"copy\nfile:///tmp/a%20b\nfile:///tmp/c", "cut\r\nfile:///tmp/a\r\n",
               "/tmp/secret a\n/tmp/b", "file:///tmp/a\nfile:///tmp/b", "copy", ""}) {
           t.change_owner();
           t.put("x-special/gnome-copied-files", list);
           out += files(r) + " / ";
         }
         return out;
       },
       "files: file:///tmp/a%20b|file:///tmp/c / files: file:///tmp/a / "
       "files: /tmp/secret a|/tmp/b / files: file:///tmp/a|file:///tmp/b / files:  / files:  / ",
       {},
       {}},
      {"uri-list: comments and empty lines skipped, CRLF or LF, nothing dropped",
       [](MemoryTransport& t) {
         t.put("text/uri-list", "# secret\r\nfile:///tmp/a\r\n\r\nhttps://example.org/\ncopy\n");
       },
       [](Reader& r, MemoryTransport&) {
         return in_turn({uris(r), files(r)});
       },
       "uris: file:///tmp/a|https://example.org/|copy / files: ",
       {},
       {"TARGETS", "text/uri-list", "TARGETS"}},
      {"HTML as UTF-8 from UTF-16; rich text from the first of its forms offered",
       [](MemoryTransport& t) {
         t.put("text/html", std::string("\xFF\xFE<\0b\0>\0", 8));
         t.put("text/richtext", "secret 2");
         t.put("application/rtf", "secret 1");
       },
       [](Reader& r, MemoryTransport&) {
         return in_turn({html(r), rtf(r)});
       },
       "html: <b> / rtf: secret 1",
       {},
       {"TARGETS", "text/html", "TARGETS", "application/rtf"}},
      {"a stalled owner is not asked again until the clipboard changes hands",
       [](MemoryTransport& t) {
         t.answer_with("UTF8_STRING", answer(Outcome::Stalled));
         t.put("STRING", "secret");
       },
       [](Reader& r, MemoryTransport& t) {
         std::string out = in_turn({text(r), text(r), html(r), targets(r)});
         t.change_owner();
         t.put("UTF8_STRING", "next");
         return out + " / " + text(r);
       },
       "error: " + stall_text + " / error: " + std::string(kStalledOwnerError) +
           " / error: " + std::string(kStalledOwnerError) +
           " / error: " + std::string(kStalledOwnerError) + " / text: next",
       {"Clipboard text could not be read: " + stall_text,
        "Clipboard text could not be read: " + std::string(kStalledOwnerError),
        "Clipboard HTML could not be read: " + std::string(kStalledOwnerError),
        "Clipboard types could not be read: " + std::string(kStalledOwnerError)},
       {"TARGETS", "UTF8_STRING", "TARGETS", "UTF8_STRING"}},
      {"a stall partway names the rest; an owner that stalls on its list is marked too",
       [](MemoryTransport& t) {
         Fetched partway = answer(Outcome::Stalled);
         partway.begun = true;
         t.answer_with("text/html", partway);
       },
       [](Reader& r, MemoryTransport& t) {
         std::string out = html(r);
         t.change_owner();
         t.list_with(Outcome::Stalled);
         return in_turn({out, uris(r), uris(r)});
       },
       "error: timed out waiting for the clipboard owner to send all of text/html / "
       "error: timed out waiting for the clipboard owner to send TARGETS / error: " +
           std::string(kStalledOwnerError),
       {"Clipboard HTML could not be read: timed out waiting for the clipboard owner to send all "
        "of text/html",
        "Clipboard URI list could not be read: timed out waiting for the clipboard owner to send "
        "TARGETS",
        "Clipboard URI list could not be read: " + std::string(kStalledOwnerError)},
       {"TARGETS", "text/html", "TARGETS"}},
      {"owners that cannot be told apart are each asked anew",
       [](MemoryTransport& t) {
         t.cannot_tell_owners_apart();
         t.answer_with("UTF8_STRING", answer(Outcome::Stalled));
       },
       [](Reader& r, MemoryTransport&) {
         return in_turn({text(r), text(r)});
       },
       "error: " + stall_text + " / error: " + stall_text,
       {"Clipboard text could not be read: " + stall_text,
        "Clipboard text could not be read: " + stall_text},
       {"TARGETS", "UTF8_STRING", "TARGETS", "UTF8_STRING"}},
      {"one form's raw bytes; a form not offered is an error, not logged",
       [](MemoryTransport& t) { t.put("image/png", std::string("\x89PNG\0secret", 11)); },
       [](Reader& r, MemoryTransport&) {
         auto png = r.read_target("image/png");
         auto missing = r.read_target("image/gif");
         return in_turn({std::to_string(png ? png->size() : 0), missing.error()});
       },
       "11 / cannot read image/gif from the clipboard: not offered",
       {},
       {"image/png", "image/gif"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTransport transport;
    c.owner(transport);
    Reader reader(transport, ReadLimits{common::clipboard::kStallTimeout, c.max_bytes});
    Strings logs;
    reader.set_log([&](std::string_view line) { logs.emplace_back(line); });

    EXPECT_EQ(c.read(reader, transport), c.expected);
    EXPECT_EQ(logs, c.logs);
    for (const std::string& line : logs) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
    if (!c.requests.empty()) {
      EXPECT_EQ(transport.requests(), c.requests);
    }
  }
}

}  // namespace
