// The selection's text completed from a tree of accessible objects: web pages (links, lists,
// paragraphs as embedded objects), contenteditables, office documents (a paragraph per object).
#include "quillpick/platform/linux/accessible_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quillpick::linux_desktop {
namespace {

const std::string kEmbed(kEmbeddedObjectCharacter);

// One object of the model tree. Each U+FFFC of `text` stands for the next of `embedded`.
struct Node {
  std::string text;
  CharacterRange selection{};
  bool block = false;
  bool has_text = true;
  bool text_fails = false;
  int generated = 0;  // characters the toolkit put at the start (a list marker)
  std::vector<std::shared_ptr<Node>> embedded;
};
using NodePtr = std::shared_ptr<Node>;

NodePtr node(std::string text, bool block = false, std::vector<NodePtr> embedded = {}) {
  auto made = std::make_shared<Node>();
  made->text = std::move(text);
  made->block = block;
  made->embedded = std::move(embedded);
  return made;
}

NodePtr block(std::string text, std::vector<NodePtr> embedded = {}) {
  return node(std::move(text), true, std::move(embedded));
}

NodePtr selected(NodePtr object, int start, int end) {
  object->selection = {start, end};
  return object;
}

std::vector<std::string> code_points(const std::string& text) {
  std::vector<std::string> points;
  for (std::size_t index = 0; index < text.size();) {
    const auto lead = static_cast<unsigned char>(text[index]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    points.push_back(text.substr(index, length));
    index += length;
  }
  return points;
}

class FakeObject final : public TextObject {
 public:
  explicit FakeObject(NodePtr node) : node_(std::move(node)) {}

  bool has_text() override { return node_->has_text; }
  std::optional<int> character_count() override {
    return static_cast<int>(code_points(node_->text).size());
  }
  std::optional<std::string> characters(CharacterRange range) override {
    if (node_->text_fails) return std::nullopt;
    auto points = code_points(node_->text);
    std::string text;
    for (int index = range.start; index < range.end && index < static_cast<int>(points.size());
         ++index) {
      text += points[index];
    }
    return text;
  }
  std::optional<CharacterRange> selection() override { return node_->selection; }
  int generated_text_end(int offset) override {
    return offset < node_->generated ? node_->generated : offset;
  }
  std::unique_ptr<TextObject> embedded_at(int offset) override {
    auto points = code_points(node_->text);
    std::size_t index = 0;
    for (int at = 0; at < offset; ++at) index += points[at] == kEmbed ? 1 : 0;
    if (points[offset] != kEmbed || index >= node_->embedded.size()) return nullptr;
    return std::make_unique<FakeObject>(node_->embedded[index]);
  }
  bool is_block() override { return node_->block; }

 private:
  NodePtr node_;
};

std::optional<std::string> read(const NodePtr& focused) {
  FakeObject object(focused);
  return selected_text(object);
}

TEST(AccessibleText, TextWithoutEmbeddedObjectsIsTheSelectedCharacters) {
  EXPECT_EQ(read(selected(node("héllo wörld ✓"), 1, 9)), "éllo wör");
  EXPECT_EQ(read(selected(node("line one\nline two"), 5, 13)), "one\nline");
  EXPECT_EQ(read(node("nothing selected")), "");
}

TEST(AccessibleText, EmbeddedObjectsAreReplacedByTheirTextInOrder) {
  struct Case {
    const char* what;
    NodePtr focused;
    const char* expected;
  };
  auto link = [] { return node("the manual"); };
  const Case cases[] = {
      {"a link inside a sentence",
       selected(node("Read " + kEmbed + " now.", false, {link()}), 0, 11), "Read the manual now."},
      {"only the selected part of the sentence, the link whole",
       selected(node("Read " + kEmbed + " now.", false, {link()}), 2, 8), "ad the manual n"},
      {"a link holding a selection of its own gives that part",
       selected(node("Read " + kEmbed + " now.", false, {selected(link(), 4, 10)}), 5, 11),
       "manual now."},
      {"an image without text leaves no trace",
       [] {
         auto image = node("", false);
         image->has_text = false;
         return selected(node("before" + kEmbed + " after", false, {image}), 0, 13);
       }(),
       "before after"},
      {"nested: a list of items holding links",
       selected(
           node("Intro " + kEmbed, false,
                {block(kEmbed + kEmbed, {block("one " + kEmbed, {node("link")}), block("two")})}),
           0, 7),
       "Intro \none link\ntwo"},
      {"blocks between line breaks of the text get no extra ones",
       selected(node("a\n" + kEmbed + "\nb", false, {block("middle")}), 0, 5), "a\nmiddle\nb"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(read(test.focused), test.expected) << test.what;
  }
}

// A web page: the document's text is one embedded object per paragraph or list; a selection
// from the middle of the first paragraph to the middle of the list.
TEST(AccessibleText, SelectionOverAPageIsReadFromEveryObjectItCovers) {
  auto first =
      selected(block("First paragraph with " + kEmbed + " inside.", {node("a link")}), 6, 30);
  auto second = block("Second paragraph.");
  // List items start with their bullet, which the toolkit generated: not document text.
  auto item = [](std::string text) {
    auto made = block("\u2022 " + text);
    made->generated = 2;
    return made;
  };
  auto list = selected(block(kEmbed + kEmbed + kEmbed,
                             {item("item one"), selected(item("item two"), 0, 6), item("three")}),
                       0, 2);
  auto page = selected(node(kEmbed + kEmbed + kEmbed, true, {first, second, list}), 0, 3);
  EXPECT_EQ(read(page), "paragraph with a link inside.\nSecond paragraph.\nitem one\nitem");
}

TEST(AccessibleText, TextThatCannotBeCompletedIsNoText) {
  auto unreachable = selected(node("Read " + kEmbed + " now."), 0, 11);  // no child behind it
  EXPECT_EQ(read(unreachable), std::nullopt);

  auto failing_child = node("child");
  failing_child->text_fails = true;
  EXPECT_EQ(read(selected(node("x" + kEmbed, false, {failing_child}), 0, 2)), std::nullopt);

  auto cycle = node(kEmbed);
  cycle->embedded.push_back(cycle);
  EXPECT_EQ(read(selected(cycle, 0, 1)), std::nullopt);
  cycle->embedded.clear();  // the model's own cycle would outlive the test

  auto deep = node("bottom");
  for (int level = 0; level <= kMaxEmbeddingDepth; ++level) deep = node(kEmbed, false, {deep});
  EXPECT_EQ(read(selected(deep, 0, 1)), std::nullopt);
}

// An office document: paragraphs are siblings without a common text, each with its own part.
TEST(AccessibleText, SelectionAcrossParagraphsJoinsEachPartInOrder) {
  auto paragraphs = [](std::vector<NodePtr> nodes) {
    std::vector<std::unique_ptr<TextObject>> objects;
    for (auto& each : nodes) objects.push_back(std::make_unique<FakeObject>(each));
    return objects;
  };
  EXPECT_EQ(
      selected_text_across(paragraphs({block("Not selected"), selected(block("First line"), 6, 10),
                                       selected(block("Second " + kEmbed, {node("field")}), 0, 8),
                                       selected(block("Third line"), 0, 5), block("After")})),
      "line\nSecond field\nThird");
  EXPECT_EQ(selected_text_across(paragraphs({block("one"), block("two")})), "");

  auto broken = selected(block("x"), 0, 1);
  broken->text_fails = true;
  EXPECT_EQ(selected_text_across(paragraphs({selected(block("fine"), 0, 4), broken})),
            std::nullopt);
}

TEST(AccessibleText, EmbeddedObjectCharacterIsFound) {
  EXPECT_TRUE(has_embedded_object("a" + kEmbed + "b"));
  EXPECT_FALSE(has_embedded_object("plain \xEF\xBF\xBD text"));  // U+FFFD, a neighbour
}

}  // namespace
}  // namespace quillpick::linux_desktop
