#pragma once
// A compact JSON object writer with the output form quillpick prints: no white space between
// tokens, members in the order they are added, strings in UTF-8 with every "/" written as "\/"
// and control characters escaped. It has no null: absent values are simply not added.

#include <string>
#include <string_view>
#include <vector>

namespace quillpick {

class JsonObjectWriter {
 public:
  JsonObjectWriter& add(std::string_view name, bool value);
  JsonObjectWriter& add(std::string_view name, std::string_view value);
  JsonObjectWriter& add(std::string_view name, const char* value) {
    return add(name, std::string_view(value));
  }
  JsonObjectWriter& add(std::string_view name, const std::vector<std::string>& values);
  // The finished object.
  std::string finish() const;

 private:
  void beginMember(std::string_view name);
  std::string body_;
};

// `text` as a JSON string literal. Bytes that are not valid UTF-8 become U+FFFD, so the printed
// line is always valid UTF-8 whatever the pasteboard held.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace quillpick
