#pragma once
// The selected text of an accessible text object, completed from the objects embedded in it.
//
// Web and office toolkits give each child of a text object (a link, a list, a paragraph, an
// image) one character in the parent's text, U+FFFC "object replacement", instead of the
// child's own text. The selection the user sees is the parent's characters with each such
// character replaced by the child's text (only its selected part when the child reports a
// selection of its own), recursively. Office documents, whose paragraphs are separate objects
// without a common text, hold a selection over several paragraphs as one selection in each;
// together, in document order, they make the text the user selected.
//
// No AT-SPI here: the tree is reached through TextObject, so these rules run without a desktop.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillpick::linux_desktop {

// The UTF-8 encoding of U+FFFC, which stands for an embedded object in an accessible text.
inline constexpr std::string_view kEmbeddedObjectCharacter = "\xEF\xBF\xBC";

// Embedded objects nested deeper than this make the text incomplete: a tree that deep is more
// likely a cycle in a broken tree than a document.
inline constexpr int kMaxEmbeddingDepth = 32;

// Character offsets (code points), as accessibility interfaces count them; end is exclusive.
struct CharacterRange {
  int start = 0;
  int end = 0;
  bool empty() const { return end <= start; }
};

// One accessible object with its text, as the assembly sees it. A failed call answers nothing;
// the implementation remembers why, for the caller's error report.
class TextObject {
 public:
  virtual ~TextObject() = default;
  // Whether it has a text at all: an image or a button stands for no characters.
  virtual bool has_text() = 0;
  // Its number of characters, or nothing when the call failed.
  virtual std::optional<int> character_count() = 0;
  // Its characters in `range` as UTF-8, or nothing when the call failed.
  virtual std::optional<std::string> characters(CharacterRange range) = 0;
  // Its first selection (empty when nothing is selected), or nothing when the call failed.
  virtual std::optional<CharacterRange> selection() = 0;
  // Where the characters a toolkit generated itself (a list item's bullet or number), starting
  // at `offset`, end: `offset` when there are none there. They are not part of the document.
  virtual int generated_text_end(int offset) = 0;
  // The object that the U+FFFC at `offset` stands for; null when it cannot be reached.
  virtual std::unique_ptr<TextObject> embedded_at(int offset) = 0;
  // Whether it is laid out as a block (a paragraph, a heading, a list or list item...): its
  // text is set off from what comes before and after it by line breaks.
  virtual bool is_block() = 0;
};

// The selected text of `object`, each embedded object replaced by its text: the object's
// selected part when it has a selection of its own, else all of it, without the marker a
// toolkit put at its start (a list item's bullet). Empty when nothing is selected; nothing when
// the text cannot be completed: a call failed, an embedded object cannot be reached, or the
// objects nest deeper than kMaxEmbeddingDepth.
std::optional<std::string> selected_text(TextObject& object);

// The selection over sibling objects in document order (the paragraphs of an office document):
// the selected text of each one that has a selection, one line break between two of them.
// Nothing when any of them cannot be read.
std::optional<std::string> selected_text_across(
    const std::vector<std::unique_ptr<TextObject>>& siblings);

// Whether `text` still holds an embedded object's character.
bool has_embedded_object(std::string_view text);

}  // namespace quillpick::linux_desktop
