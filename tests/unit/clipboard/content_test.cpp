#include "common/clipboard/content.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/clipboard/targets.h"
#include "common/clipboard/wire_format.h"

namespace {

using common::clipboard::Content;
using common::clipboard::Form;
using common::clipboard::History;
using common::clipboard::SavedForm;
using common::clipboard::Snapshot;

std::vector<std::string> names(const std::vector<Form>& forms) {
  std::vector<std::string> result;
  for (const Form& form : forms) result.emplace_back(form.name);
  return result;
}

std::string bytes_of(const Content& content, std::string_view name) {
  auto bytes = content.bytes(name);
  return bytes ? *bytes : "<not offered>";
}

std::vector<std::string> labels(const std::vector<Form>& forms) {
  std::vector<std::string> result;
  for (const Form& form : forms) result.emplace_back(form.type);
  return result;
}

SavedForm saved(std::string name, std::string bytes, std::string type = {},
                std::uint32_t item = 0) {
  if (type.empty()) type = name;
  return {std::move(name), std::move(type), std::make_shared<const std::string>(std::move(bytes)),
          item};
}
SavedForm text_name(std::string name) {
  std::string type = name;
  return {std::move(name), std::move(type), nullptr, 0};
}

// A user's copy from a rich editor, as a snapshot keeps it.
Snapshot rich_copy(std::string text) {
  Snapshot snapshot;
  snapshot.text = std::make_shared<const std::string>(std::move(text));
  snapshot.forms = {saved("text/html", std::string("<b>\0</b>", 8)),
                    text_name("STRING"),
                    text_name("UTF8_STRING"),
                    saved("COMPOUND_TEXT", "ctext"),
                    text_name("TEXT"),
                    text_name("text/plain"),
                    saved("image/png", std::string("\x89PNG\0", 5), "PNG_LABEL"),
                    saved("public.file-url", "file:///b", {}, 1)};
  return snapshot;
}

// STRING carries Latin-1 only: a text beyond it is not offered that way rather than damaged.
TEST(ContentForms, TextIsOfferedInEveryTextFormAndStringOnlyWhenItFitsLatin1) {
  struct Case {
    const char* text;
    const char* latin1;  // nullptr: STRING not offered
  };
  const Case cases[] = {
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9", "caf\xE9"},
      {"\xE2\x82\xAC 5", nullptr},  // the euro sign is beyond Latin-1
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto content = Content::text(c.text);
    std::vector<std::string> expected = {"UTF8_STRING", "text/plain;charset=utf-8", "TEXT"};
    if (c.latin1 != nullptr) expected.emplace_back("STRING");
    EXPECT_EQ(names(content->forms()), expected);
    for (const char* name : {"UTF8_STRING", "text/plain;charset=utf-8", "TEXT"}) {
      EXPECT_EQ(bytes_of(*content, name), c.text);
    }
    EXPECT_EQ(content->type_of("TEXT"), "UTF8_STRING");
    EXPECT_EQ(bytes_of(*content, "STRING"), c.latin1 ? c.latin1 : "<not offered>");
    EXPECT_EQ(content->bytes("image/png"), nullptr);
    EXPECT_EQ(content->bytes("text/html"), nullptr);
  }
}

TEST(ContentForms, HtmlComesFirstWithItsPlainAlternativeAndPngAlone) {
  auto html = Content::html("<b>x</b>", "x");
  EXPECT_EQ(names(html->forms()),
            (std::vector<std::string>{"text/html", "UTF8_STRING", "text/plain;charset=utf-8",
                                      "TEXT", "STRING"}));
  EXPECT_EQ(bytes_of(*html, "text/html"), "<b>x</b>");
  EXPECT_EQ(bytes_of(*html, "UTF8_STRING"), "x");

  auto png = Content::png("\x89PNG...");
  EXPECT_EQ(names(png->forms()), std::vector<std::string>{"image/png"});
  EXPECT_EQ(bytes_of(*png, "image/png"), "\x89PNG...");
  EXPECT_EQ(png->bytes("UTF8_STRING"), nullptr);

  EXPECT_TRUE(Content::empty()->forms().empty());
}

// The marker comes last, so a reader taking the first form it knows never takes it.
TEST(ContentForms, ExcludedContentAlsoOffersThePasswordManagerHint) {
  const std::shared_ptr<const Content> excluded[] = {
      Content::text("x", History::Exclude),
      Content::html("<b>x</b>", "x", History::Exclude),
      Content::png("\x89PNG...", History::Exclude),
  };
  for (const auto& content : excluded) {
    const auto offered = names(content->forms());
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.back(), "x-kde-passwordManagerHint");
    EXPECT_EQ(bytes_of(*content, "x-kde-passwordManagerHint"), "secret");
    EXPECT_EQ(content->type_of("x-kde-passwordManagerHint"), "x-kde-passwordManagerHint");
  }
  EXPECT_EQ(bytes_of(*Content::text("x"), "x-kde-passwordManagerHint"), "<not offered>");
  EXPECT_EQ(Content::text("x")->type_of("x-kde-passwordManagerHint"), "");
}

// What a snapshot saved is served in its order and under its labels, its bytes as they came
// (the same buffers), its text names from its text as a text of ours serves them.
TEST(ContentForms, SavedContentServesTheSnapshotByteForByte) {
  const Snapshot snapshot = rich_copy("caf\xC3\xA9");
  auto content = Content::saved(snapshot);
  EXPECT_EQ(content->kind(), Content::Kind::Saved);
  EXPECT_EQ(names(content->forms()),
            (std::vector<std::string>{"text/html", "STRING", "UTF8_STRING", "COMPOUND_TEXT", "TEXT",
                                      "text/plain", "image/png"}));
  EXPECT_EQ(labels(content->forms()),
            (std::vector<std::string>{"text/html", "STRING", "UTF8_STRING", "COMPOUND_TEXT",
                                      "UTF8_STRING", "text/plain", "PNG_LABEL"}));
  EXPECT_EQ(content->bytes("text/html").get(), snapshot.forms[0].bytes.get());
  EXPECT_EQ(bytes_of(*content, "image/png"), std::string("\x89PNG\0", 5));
  EXPECT_EQ(content->type_of("image/png"), "PNG_LABEL");
  EXPECT_EQ(bytes_of(*content, "STRING"), "caf\xE9");
  for (const char* name : {"UTF8_STRING", "TEXT", "text/plain"}) {
    EXPECT_EQ(bytes_of(*content, name), "caf\xC3\xA9");
  }
  // Neither what it did not save, nor another item's forms (a clipboard here has one).
  for (const char* name : {"text/plain;charset=utf-8", "public.file-url", "text/uri-list",
                           "x-kde-passwordManagerHint"}) {
    EXPECT_EQ(bytes_of(*content, name), "<not offered>") << name;
  }

  // STRING is left out when the text does not fit Latin-1, as for a text of ours.
  EXPECT_EQ(names(Content::saved(rich_copy("\xE2\x82\xAC"))->forms())[1], "UTF8_STRING");
  EXPECT_EQ(Content::saved(Snapshot{})->kind(), Content::Kind::Empty);
}

// Kept out of history on request, once: a content that had the marker serves its own.
TEST(ContentForms, SavedContentCarriesTheHintOnce) {
  auto excluded = Content::saved(rich_copy("x"), History::Exclude);
  EXPECT_EQ(names(excluded->forms()).back(), "x-kde-passwordManagerHint");
  EXPECT_EQ(bytes_of(*excluded, "x-kde-passwordManagerHint"), "secret");

  Snapshot marked = rich_copy("x");
  marked.forms.insert(marked.forms.begin(), saved("x-kde-passwordManagerHint", "secret"));
  for (History history : {History::Record, History::Exclude}) {
    auto offered = names(Content::saved(marked, history)->forms());
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "x-kde-passwordManagerHint"), 1);
    EXPECT_EQ(offered.front(), "x-kde-passwordManagerHint");
  }
}

// A transfer in flight holds the bytes it serves, not the clipboard's current content.
TEST(ContentForms, ServedBytesOutliveTheContentWithoutACopy) {
  auto content = Content::text(std::string(1 << 20, 'a'));
  auto bytes = content->bytes("UTF8_STRING");
  EXPECT_EQ(bytes.get(), &content->plain_text());
  content.reset();
  EXPECT_EQ(bytes->size(), std::size_t{1} << 20);
}

// A paste's text is held once, by the paster and every content made from it.
TEST(ContentForms, SharedTextIsServedAsTheSameBuffer) {
  auto text = std::make_shared<const std::string>(std::string(1 << 20, 'b'));
  auto content = Content::text(text);
  EXPECT_EQ(&content->plain_text(), text.get());
  EXPECT_EQ(content->bytes("UTF8_STRING").get(), text.get());
  EXPECT_EQ(content->bytes("STRING").get(), text.get());  // ASCII is its own Latin-1
}

TEST(ContentImage, EncodesPixelsAsPngAndRefusesInconsistentSizes) {
  common::RgbaImage image{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
  auto content = Content::image(image);
  ASSERT_TRUE(content) << content.error();
  auto png = (*content)->bytes("image/png");
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->substr(1, 3), "PNG");

  EXPECT_EQ(Content::image({2, 2, std::vector<std::uint8_t>(15)}).error(),
            "the image's pixel data does not match its size");
  EXPECT_EQ(Content::image({0, 0, {}}).error(), "the image has no pixels");
}

// The keeper goes on offering the marker after the program that set it has exited.
TEST(WireFormat, EveryKindOfContentRoundTrips) {
  const std::shared_ptr<const Content> contents[] = {
      Content::text("caf\xC3\xA9"),
      Content::html("<p>\0x</p>", "x"),
      Content::png(std::string("\x89PNG\0\1", 6)),
      Content::empty(),
      Content::text("t", History::Exclude),
      Content::html("<i>h</i>", "h", History::Exclude),
      Content::png(std::string("\x89PNG\0\2", 6), History::Exclude),
      Content::saved(rich_copy("saved \xC3\xA9")),
      Content::saved(rich_copy(""), History::Exclude),
  };
  for (const auto& content : contents) {
    auto copy = common::clipboard::deserialize(common::clipboard::serialize(*content));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind(), content->kind());
    EXPECT_EQ(copy->main_bytes(), content->main_bytes());
    EXPECT_EQ(copy->plain_text(), content->plain_text());
    EXPECT_EQ(copy->history(), content->history());
    EXPECT_EQ(names(copy->forms()), names(content->forms()));
    EXPECT_EQ(labels(copy->forms()), labels(content->forms()));
    for (const Form& form : content->forms()) {
      EXPECT_EQ(bytes_of(*copy, form.name), bytes_of(*content, form.name)) << form.name;
    }
  }
}

TEST(WireFormat, DamagedStreamsAreRefused) {
  const std::string whole = common::clipboard::serialize(*Content::html("<i>y</i>", "y"));
  EXPECT_EQ(common::clipboard::deserialize(""), nullptr);
  EXPECT_EQ(common::clipboard::deserialize(whole.substr(0, whole.size() - 1)), nullptr);
  EXPECT_EQ(common::clipboard::deserialize(whole + "x"), nullptr);
  const std::size_t header = std::string_view("clipboard-content-5\n").size();
  std::string bad_kind = whole;
  bad_kind[header] = 9;
  EXPECT_EQ(common::clipboard::deserialize(bad_kind), nullptr);
  std::string bad_history = whole;
  bad_history[header + 8] = 2;
  EXPECT_EQ(common::clipboard::deserialize(bad_history), nullptr);
  std::string huge_length = whole;
  huge_length[header + 16 + 7] = '\x7f';
  EXPECT_EQ(common::clipboard::deserialize(huge_length), nullptr);
  // A stream of an older layout is no content of this one.
  std::string older = whole;
  older[header - 2] = '4';
  EXPECT_EQ(common::clipboard::deserialize(older), nullptr);
  const std::string saved_whole = common::clipboard::serialize(*Content::saved(rich_copy("z")));
  EXPECT_EQ(common::clipboard::deserialize(saved_whole.substr(0, saved_whole.size() - 3)), nullptr);
}

}  // namespace
