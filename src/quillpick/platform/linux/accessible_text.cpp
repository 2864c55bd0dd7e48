#include "quillpick/platform/linux/accessible_text.h"

#include <algorithm>

namespace quillpick::linux_desktop {
namespace {

// The length of the UTF-8 sequence `lead` starts; a stray byte counts as one character, as
// the toolkits that produced it count it.
std::size_t sequence_length(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Text pieces in reading order; a block stands on lines of its own.
class TextBuilder {
 public:
  void add_inline(std::string_view piece) {
    if (piece.empty()) return;
    if (break_pending_ && piece.front() != '\n') add_line_break();
    break_pending_ = false;
    text_ += piece;
  }

  void add_block(std::string_view piece) {
    if (piece.empty()) return;
    add_line_break();
    text_ += piece;
    break_pending_ = true;
  }

  std::string take() { return std::move(text_); }

 private:
  void add_line_break() {
    if (!text_.empty() && text_.back() != '\n') text_ += '\n';
  }

  std::string text_;
  bool break_pending_ = false;
};

std::optional<std::string> assemble(TextObject& object, CharacterRange range, int depth);

// What an embedded object contributes: its selected part, else all of its text.
std::optional<std::string> embedded_text(TextObject& object, int depth) {
  if (!object.has_text()) return std::string();
  auto selection = object.selection();
  if (!selection) return std::nullopt;
  CharacterRange range = *selection;
  if (range.empty()) {
    auto count = object.character_count();
    if (!count) return std::nullopt;
    range = {0, *count};
  }
  range.start = std::min(object.generated_text_end(range.start), range.end);
  return assemble(object, range, depth);
}

std::optional<std::string> assemble(TextObject& object, CharacterRange range, int depth) {
  if (depth > kMaxEmbeddingDepth) return std::nullopt;
  auto characters = object.characters(range);
  if (!characters || !has_embedded_object(*characters)) return characters;
  const std::string_view text = *characters;
  TextBuilder builder;
  std::size_t run_start = 0;
  int offset = range.start;
  for (std::size_t index = 0; index < text.size(); ++offset) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(text[index]));
    if (text.compare(index, kEmbeddedObjectCharacter.size(), kEmbeddedObjectCharacter) == 0) {
      builder.add_inline(text.substr(run_start, index - run_start));
      auto child = object.embedded_at(offset);
      if (!child) return std::nullopt;
      auto child_text = embedded_text(*child, depth + 1);
      if (!child_text) return std::nullopt;
      if (child->is_block()) {
        builder.add_block(*child_text);
      } else {
        builder.add_inline(*child_text);
      }
      run_start = index + length;
    }
    index += length;
  }
  builder.add_inline(text.substr(std::min(run_start, text.size())));
  return builder.take();
}

}  // namespace

bool has_embedded_object(std::string_view text) {
  return text.find(kEmbeddedObjectCharacter) != std::string_view::npos;
}

std::optional<std::string> selected_text(TextObject& object) {
  auto selection = object.selection();
  if (!selection) return std::nullopt;
  if (selection->empty()) return std::string();
  return assemble(object, *selection, 0);
}

std::optional<std::string> selected_text_across(
    const std::vector<std::unique_ptr<TextObject>>& siblings) {
  std::string joined;
  bool first = true;
  for (const auto& sibling : siblings) {
    if (!sibling->has_text()) continue;
    auto selection = sibling->selection();
    if (!selection) return std::nullopt;
    if (selection->empty()) continue;
    auto text = assemble(*sibling, *selection, 0);
    if (!text) return std::nullopt;
    if (!first) joined += '\n';
    joined += *text;
    first = false;
  }
  return joined;
}

}  // namespace quillpick::linux_desktop
