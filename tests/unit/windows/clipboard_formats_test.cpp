#include "common/windows/clipboard_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/clipboard/memory_transport.h"
#include "common/clipboard/reader.h"

namespace {

using common::windows::format_of_name;
using common::windows::FormatName;
using common::windows::is_handle_format;
using common::windows::listed_format_name;
using common::windows::snapshot_formats;
using Names = std::vector<std::string>;

struct FormatsCase {
  const char* name;
  Names listed;  // as the transport lists them, core names after their formats
  Names saved;
};

// What a snapshot asks for of what real programs put on the clipboard, and what the system
// converts from it.
TEST(SnapshotFormats, KeepsWhatHoldsContentOfItsOwn) {
  const FormatsCase cases[] = {
      {"UnicodeText",
       {"CF_UNICODETEXT", "UTF8_STRING", "CF_LOCALE", "CF_TEXT", "CF_OEMTEXT"},
       {"CF_UNICODETEXT"}},
      {"CodePageTextConvertedToUnicode",
       {"CF_TEXT", "CF_LOCALE", "CF_OEMTEXT", "CF_UNICODETEXT", "UTF8_STRING"},
       {"CF_UNICODETEXT"}},
      {"CodePageTextWithNothingToConvertFrom",
       {"CF_TEXT", "CF_OEMTEXT"},
       {"CF_TEXT", "CF_OEMTEXT"}},
      {"ImageAsPngAndDibV5",
       {"PNG", "image/png", "CF_DIBV5", "CF_BITMAP", "CF_DIB"},
       {"PNG", "CF_DIBV5"}},
      {"DibFirst", {"CF_DIB", "CF_BITMAP", "CF_PALETTE", "CF_DIBV5"}, {"CF_DIB"}},
      {"BitmapRenderedAsDibAtClose", {"CF_BITMAP", "CF_DIB", "CF_DIBV5"}, {"CF_DIB"}},
      // Nothing the system could make them from: kept, for the transport to refuse and the
      // snapshot to name as left out.
      {"HandlesWithoutABitmap", {"CF_PALETTE", "CF_DSPBITMAP"}, {"CF_PALETTE", "CF_DSPBITMAP"}},
      {"OfficeCopy",
       {"DataObject", "Object Descriptor", "Rich Text Format", "text/rtf", "HTML Format",
        "text/html", "CF_UNICODETEXT", "UTF8_STRING", "CF_ENHMETAFILE", "CF_METAFILEPICT",
        "Embed Source", "Ole Private Data", "CF_LOCALE", "CF_TEXT", "CF_OEMTEXT"},
       {"Object Descriptor", "Rich Text Format", "HTML Format", "CF_UNICODETEXT", "CF_ENHMETAFILE",
        "Embed Source", "Ole Private Data"}},
      {"MetafilePictFirst", {"CF_METAFILEPICT", "CF_ENHMETAFILE"}, {"CF_METAFILEPICT"}},
      {"Files",
       {"Shell IDList Array", "Preferred DropEffect", "CF_HDROP", "FileNameW", "FileName"},
       {"Shell IDList Array", "Preferred DropEffect", "CF_HDROP", "FileNameW", "FileName"}},
      {"OwnerFormats",
       {"CF_OWNERDISPLAY", "CF_DSPTEXT", "CF_512", "CF_1024", "Wine Marshalled DataObject",
        "E2E Private"},
       {"CF_DSPTEXT", "CF_512", "CF_1024", "E2E Private"}},
      // A program's registered "image/png", listed by its number, is its own format.
      {"RegisteredNameOfACoreName", {"CF_49633", "PNG", "image/png"}, {"CF_49633", "PNG"}},
  };
  for (const FormatsCase& c : cases) {
    EXPECT_EQ(snapshot_formats(c.listed), c.saved) << c.name;
  }
}

TEST(HandleFormats, AreTheSystemObjectsAndTheOwnersRanges) {
  for (std::uint32_t handle :
       {2u, 3u, 9u, 14u, 0x80u, 0x82u, 0x83u, 0x8Eu, 0x200u, 0x2FFu, 0x300u, 0x3FFu}) {
    EXPECT_TRUE(is_handle_format(handle)) << handle;
  }
  for (std::uint32_t memory : {1u, 7u, 8u, 13u, 15u, 16u, 17u, 0x81u, 0x1FFu, 0x400u, 0xC000u}) {
    EXPECT_FALSE(is_handle_format(memory)) << memory;
  }
}

struct NameCase {
  std::uint32_t format;
  const char* registered;
  const char* listed;
};

// Every listed name leads back to its format: a number, or a registered name that registering
// gives again.
TEST(FormatNames, LeadBackToTheirFormat) {
  const NameCase cases[] = {
      {13, "", "CF_UNICODETEXT"},
      {0x81, "", "CF_DSPTEXT"},
      {0x200, "", "CF_512"},
      {0xC001, "HTML Format", "HTML Format"},
      {0xC002, "E2E Private Format", "E2E Private Format"},
      {0xC003, "CF_notanumber", "CF_notanumber"},
      // Names that would stand for another format: by number.
      {0xC004, "image/png", "CF_49156"},
      {0xC005, "UTF8_STRING", "CF_49157"},
      {0xC006, "CF_TEXT", "CF_49158"},
      {0xC007, "CF_77", "CF_49159"},
      {0xC008, "CF_99999", "CF_49160"},
      {0xC009, "", "CF_49161"},
  };
  for (const NameCase& c : cases) {
    const std::string listed = listed_format_name(c.format, c.registered);
    EXPECT_EQ(listed, c.listed) << c.format;
    const auto format = format_of_name(listed);
    ASSERT_TRUE(format) << listed;
    if (format->number == 0) {
      EXPECT_EQ(format->registered, c.registered) << listed;
    } else {
      EXPECT_EQ(format->number, c.format) << listed;
    }
  }
}

TEST(FormatNames, CoreNamesAndNumbers) {
  const auto number = [](std::string_view name) {
    auto format = format_of_name(name);
    return format ? format->number : 0xFFFFFFFFu;
  };
  const auto registered = [](std::string_view name) {
    auto format = format_of_name(name);
    return format && format->number == 0 ? std::string(format->registered) : "<none>";
  };
  EXPECT_EQ(number("UTF8_STRING"), 13u);
  EXPECT_EQ(registered("text/html"), "HTML Format");
  EXPECT_EQ(registered("text/rtf"), "Rich Text Format");
  EXPECT_EQ(registered("image/png"), "PNG");
  EXPECT_EQ(number("CF_HDROP"), 15u);
  EXPECT_EQ(number("CF_65535"), 65535u);
  EXPECT_EQ(registered("CF_"), "CF_");
  for (std::string_view none : {"", "CF_0", "CF_65536", "CF_123456"}) {
    EXPECT_FALSE(format_of_name(none)) << none;
  }
}

std::string utf16_block(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes + std::string(2, '\0');
}

// Text as Windows lists it: Unicode, its core name and the conversions.
void put_windows_text(common::clipboard::MemoryTransport& clipboard, std::u16string_view text,
                      std::string utf8) {
  clipboard.put("CF_UNICODETEXT", utf16_block(text));
  clipboard.put("UTF8_STRING", std::move(utf8));
  clipboard.put("CF_LOCALE", std::string("\x09\x04\0\0", 4));
  clipboard.put("CF_TEXT", "code page text");
  clipboard.put("CF_OEMTEXT", "code page text");
}

// A clipboard of text alone saves the text alone, as before snapshots (it is put back as a text
// of ours), and asks for no conversion.
TEST(WindowsSnapshot, OfTextAloneIsTheText) {
  common::clipboard::MemoryTransport clipboard;
  put_windows_text(clipboard, u"caf\u00e9\r\nline", "caf\u00e9\r\nline");
  common::clipboard::Reader reader(clipboard, {}, common::windows::snapshot_rules());
  auto snapshot = reader.read_snapshot();
  ASSERT_TRUE(snapshot) << snapshot.error();
  EXPECT_TRUE(snapshot->text_only());
  EXPECT_EQ(*snapshot->text, "caf\u00e9\r\nline");
  ASSERT_EQ(snapshot->forms.size(), 1u);
  EXPECT_EQ(snapshot->forms[0].name, "CF_UNICODETEXT");
  EXPECT_EQ(clipboard.requests(), (Names{"TARGETS", "UTF8_STRING"}));
}

// Beside other formats the text keeps its own bytes (its NUL, its line ends), and every format
// is saved once, under its Windows name.
TEST(WindowsSnapshot, BesideOtherFormatsKeepsEveryFormatsBytes) {
  common::clipboard::MemoryTransport clipboard;
  clipboard.put("HTML Format", "Version:0.9\r\n...<b>x</b>");
  clipboard.put("text/html", "<b>x</b>");
  put_windows_text(clipboard, u"x\n", "x\n");
  clipboard.put("PNG", "\x89PNG...");
  clipboard.put("image/png", "\x89PNG...");
  clipboard.put("CF_DIBV5", "dib v5");
  clipboard.put("CF_DIB", "dib converted");
  clipboard.put("E2E Private", std::string("\0\1\2", 3));
  common::clipboard::Reader reader(clipboard, {}, common::windows::snapshot_rules());
  auto snapshot = reader.read_snapshot();
  ASSERT_TRUE(snapshot) << snapshot.error();
  EXPECT_FALSE(snapshot->text_only());
  EXPECT_EQ(*snapshot->text, "x\n");
  Names saved;
  for (const auto& form : snapshot->forms) {
    saved.push_back(form.name + "=" + (form.bytes ? *form.bytes : "<text>"));
  }
  EXPECT_EQ(saved, (Names{"HTML Format=Version:0.9\r\n...<b>x</b>",
                          "CF_UNICODETEXT=" + utf16_block(u"x\n"), "PNG=\x89PNG...",
                          "CF_DIBV5=dib v5", std::string("E2E Private=\0\1\2", 15)}));
}

}  // namespace
