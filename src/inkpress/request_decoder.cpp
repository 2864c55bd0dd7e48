// Request decoding. The line is read in two passes: a syntax check of the whole value, then a
// walk over the accepted text that decodes tags and members. Neither pass recurses on the
// input's nesting, and the second pass only keeps the members the records declare.

#include <array>
#include <span>

#include "inkpress/json_reader.h"
#include "inkpress/protocol.h"

namespace inkpress {
namespace {

using json::Number;

struct Fault {
  std::string message;
  std::size_t at;  // byte offset the column is taken from
};
using MaybeFault = std::optional<Fault>;

// One value of the accepted text: [begin, end).
struct Value {
  std::size_t begin = 0;
  std::size_t end = 0;
};

enum class FieldKind : std::uint8_t { String, OptionalString, Strings, Millis, Flag, Actions };

struct FieldShape {
  std::string_view name;
  FieldKind kind;
  bool required;
  // Given by name only: the array form keeps the members, and texts, it has always had.
  bool named_only = false;
};

struct VariantShape {
  std::string_view tag;
  std::string_view qualified_name;  // for "struct variant {} with N elements"
  std::span<const FieldShape> fields;
};

struct EnumShape {
  std::string_view expecting;  // "internally tagged enum ..."
  std::span<const VariantShape> variants;
  bool accepts_index;  // whether the tag may be given as the variant's index
};

constexpr std::size_t kMaxFields = 4;

constexpr FieldShape kExecuteFields[] = {{"actions", FieldKind::Actions, true}};
constexpr VariantShape kRequestVariants[] = {
    {"execute", "InputMessage::Execute", kExecuteFields},
    {"ping", "InputMessage::Ping", {}},
    {"test_accessibility", "InputMessage::TestAccessibility", {}},
};
constexpr EnumShape kRequestShape = {"internally tagged enum InputMessage", kRequestVariants,
                                     false};

constexpr FieldShape kKeyPressFields[] = {{"key", FieldKind::String, true},
                                          {"modifiers", FieldKind::Strings, false},
                                          {"wait_before_ms", FieldKind::Millis, false}};
constexpr FieldShape kPasteTextFields[] = {{"text", FieldKind::String, true},
                                           {"html", FieldKind::OptionalString, false},
                                           {"wait_before_ms", FieldKind::Millis, false},
                                           {"exclude_from_history", FieldKind::Flag, false, true}};
constexpr FieldShape kPasteImageFields[] = {{"base64_data", FieldKind::String, true},
                                            {"wait_before_ms", FieldKind::Millis, false},
                                            {"exclude_from_history", FieldKind::Flag, false, true}};
constexpr FieldShape kWaitFields[] = {{"ms", FieldKind::Millis, true}};
constexpr VariantShape kActionVariants[] = {
    {"key_press", "SequenceAction::KeyPress", kKeyPressFields},
    {"paste_text", "SequenceAction::PasteText", kPasteTextFields},
    {"paste_image", "SequenceAction::PasteImage", kPasteImageFields},
    {"wait", "SequenceAction::Wait", kWaitFields},
};
constexpr EnumShape kActionShape = {"internally tagged enum SequenceAction", kActionVariants, true};

// Every declared name is at most this long; a longer key cannot match one.
constexpr std::size_t kLongestName = 20;

struct FieldValue {
  bool present = false;
  std::string text;
  std::optional<std::string> optional_text;
  std::vector<std::string> strings;
  std::uint64_t millis = 0;
  bool flag = false;
  std::vector<SequenceAction> actions;
};
using FieldValues = std::array<FieldValue, kMaxFields>;

std::string elements_text(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " element" : " elements");
}

std::string one_of(std::span<const VariantShape> variants) {
  std::string out;
  if (variants.size() == 2) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict, GCC bug 105329) when a
    // literal is prepended to a temporary string with operator+.
    out.append("`").append(variants[0].tag).append("` or `").append(variants[1].tag).append("`");
    return out;
  }
  if (variants.size() > 2) out = "one of ";
  for (std::size_t k = 0; k < variants.size(); ++k) {
    if (k > 0) out += ", ";
    out += '`';
    out += variants[k].tag;
    out += '`';
  }
  return out;
}

class Decoder {
 public:
  Decoder(std::string_view text, const json::StringEnds& ends) : text_(text), ends_(&ends) {}

  MaybeFault request(InputMessage& out) {
    const std::size_t begin = json::skip_white_space(text_, 0);
    const Value value{begin, json::value_end(text_, begin, ends_)};
    std::size_t variant = 0;
    FieldValues fields;
    if (auto fault = tagged(value, kRequestShape, variant, fields)) return fault;
    switch (variant) {
      case 0:
        out = Execute{std::move(fields[0].actions)};
        break;
      case 1:
        out = Ping{};
        break;
      default:
        out = TestAccessibility{};
    }
    return std::nullopt;
  }

 private:
  // A member of an object; `name` is filled only for keys short enough to be declared names.
  struct Member {
    std::string name;
    bool long_key = false;
    Value value;
  };

  // Walks the members of the object whose '{' is at `open`.
  class Members {
   public:
    Members(std::string_view text, const json::StringEnds* ends, std::size_t open)
        : text_(text), ends_(ends), i_(open + 1) {}
    bool next(Member& member) {
      i_ = json::skip_white_space(text_, i_);
      if (text_[i_] == ',') i_ = json::skip_white_space(text_, i_ + 1);
      if (text_[i_] == '}') return false;
      const std::size_t key_end = json::string_end(text_, i_ + 1, ends_);
      member.long_key = key_end - i_ - 2 > 6 * kLongestName;  // an escape spans at most 6 bytes
      if (member.long_key) {
        member.name.clear();
      } else {
        json::decode_string(text_, i_ + 1, key_end, member.name);
      }
      i_ = json::skip_white_space(text_, key_end) + 1;  // past ':'
      const std::size_t begin = json::skip_white_space(text_, i_);
      member.value = Value{begin, json::value_end(text_, begin, ends_)};
      i_ = member.value.end;
      return true;
    }

   private:
    std::string_view text_;
    const json::StringEnds* ends_;
    std::size_t i_;
  };

  // Walks the elements of the array whose '[' is at `open`.
  class Elements {
   public:
    Elements(std::string_view text, const json::StringEnds* ends, std::size_t open)
        : text_(text), ends_(ends), i_(open + 1) {}
    bool next(Value& value) {
      i_ = json::skip_white_space(text_, i_);
      if (text_[i_] == ',') i_ = json::skip_white_space(text_, i_ + 1);
      if (text_[i_] == ']') return false;
      value = Value{i_, json::value_end(text_, i_, ends_)};
      i_ = value.end;
      return true;
    }

   private:
    std::string_view text_;
    const json::StringEnds* ends_;
    std::size_t i_;
  };

  char first(const Value& v) const { return text_[v.begin]; }
  bool is_number(const Value& v) const {
    return first(v) == '-' || (first(v) >= '0' && first(v) <= '9');
  }
  Number number(const Value& v) const { return json::scan_number(text_, v.begin).value; }

  std::string string(const Value& v) const {
    std::string out;
    json::decode_string(text_, v.begin + 1, v.end, out);
    return out;
  }

  std::string describe(const Value& v) const {
    switch (first(v)) {
      case '"':
        return "string " + json::quote_for_message(string(v));
      case 't':
        return "boolean `true`";
      case 'f':
        return "boolean `false`";
      case 'n':
        return "null";
      case '[':
        return "sequence";
      case '{':
        return "map";
      default:
        return json::describe_number(number(v));
    }
  }

  Fault invalid_type(const Value& v, std::string_view expected) const {
    return Fault{"invalid type: " + describe(v) + ", expected " + std::string(expected), v.end};
  }

  // ------------------------------------------------------------------------------------------
  // Tagged records

  MaybeFault tagged(const Value& v, const EnumShape& shape, std::size_t& variant,
                    FieldValues& fields) {
    if (first(v) == '{') return tagged_object(v, shape, variant, fields);
    if (first(v) == '[') return tagged_array(v, shape, variant, fields);
    return invalid_type(v, shape.expecting);
  }

  MaybeFault tag(const Value& v, const EnumShape& shape, std::size_t& variant) const {
    if (first(v) == '"') {
      const std::string name = string(v);
      for (std::size_t k = 0; k < shape.variants.size(); ++k) {
        if (shape.variants[k].tag == name) {
          variant = k;
          return std::nullopt;
        }
      }
      return Fault{"unknown variant `" + name + "`, expected " + one_of(shape.variants), v.end};
    }
    if (shape.accepts_index && is_number(v)) {
      const Number n = number(v);
      if (n.kind == Number::Kind::U64) {
        if (n.u64 < shape.variants.size()) {
          variant = static_cast<std::size_t>(n.u64);
          return std::nullopt;
        }
        return Fault{"invalid value: " + json::describe_number(n) +
                         ", expected variant index 0 <= i < " +
                         std::to_string(shape.variants.size()),
                     v.end};
      }
    }
    return invalid_type(v, "variant identifier");
  }

  // Names that any variant of shape declares, "type" included.
  static bool declared_anywhere(const EnumShape& shape, std::string_view name) {
    if (name == "type") return true;
    for (const VariantShape& variant : shape.variants) {
      for (const FieldShape& field : variant.fields) {
        if (field.name == name) return true;
      }
    }
    return false;
  }

  MaybeFault tagged_object(const Value& v, const EnumShape& shape, std::size_t& variant,
                           FieldValues& fields) {
    // One walk keeps the declared members only; a name is kept at most twice, as its second
    // occurrence is already an error.
    std::vector<Member> kept;
    Members members(text_, ends_, v.begin);
    Member member;
    while (members.next(member)) {
      if (member.long_key || !declared_anywhere(shape, member.name)) continue;
      int seen = 0;
      for (const Member& k : kept) seen += k.name == member.name;
      if (seen < 2) kept.push_back(member);
    }
    const Member* type = nullptr;
    const Member* second_type = nullptr;
    for (const Member& k : kept) {
      if (k.name != "type") continue;
      (type ? second_type : type) = &k;
    }
    if (!type) return Fault{"missing field `type`", v.end};
    if (auto fault = tag(type->value, shape, variant)) return fault;
    if (second_type) return Fault{"duplicate field `type`", second_type->value.end};

    const std::span<const FieldShape> declared = shape.variants[variant].fields;
    for (const Member& k : kept) {
      for (std::size_t f = 0; f < declared.size(); ++f) {
        if (declared[f].name != k.name) continue;
        if (fields[f].present) return Fault{"duplicate field `" + k.name + "`", k.value.end};
        if (auto fault = field(declared[f], k.value, fields[f])) return fault;
      }
    }
    for (std::size_t f = 0; f < declared.size(); ++f) {
      if (declared[f].required && !fields[f].present) {
        return Fault{"missing field `" + std::string(declared[f].name) + "`", v.end};
      }
    }
    return std::nullopt;
  }

  // The leading members, up to the first that is given by name only.
  static std::span<const FieldShape> positional_fields(const VariantShape& variant) {
    std::size_t count = 0;
    while (count < variant.fields.size() && !variant.fields[count].named_only) ++count;
    return variant.fields.first(count);
  }

  MaybeFault tagged_array(const Value& v, const EnumShape& shape, std::size_t& variant,
                          FieldValues& fields) {
    Elements elements(text_, ends_, v.begin);
    Value element;
    if (!elements.next(element)) return Fault{"missing field `type`", v.end};
    if (auto fault = tag(element, shape, variant)) return fault;

    const VariantShape& chosen = shape.variants[variant];
    const std::span<const FieldShape> positional = positional_fields(chosen);
    std::size_t taken = 0;
    for (; taken < positional.size(); ++taken) {
      if (!elements.next(element)) break;
      if (auto fault = field(positional[taken], element, fields[taken])) return fault;
    }
    if (taken < positional.size()) {
      if (positional[taken].required) {
        return Fault{"invalid length " + std::to_string(taken) + ", expected struct variant " +
                         std::string(chosen.qualified_name) + " with " +
                         elements_text(positional.size()),
                     v.end};
      }
      return std::nullopt;  // the rest take their defaults
    }
    std::size_t extra = 0;
    while (elements.next(element)) ++extra;
    if (extra > 0) {
      return Fault{"invalid length " + std::to_string(taken + extra) + ", expected " +
                       elements_text(taken) + " in sequence",
                   v.end};
    }
    return std::nullopt;
  }

  // ------------------------------------------------------------------------------------------
  // Members

  MaybeFault field(const FieldShape& shape, const Value& v, FieldValue& out) {
    out.present = true;
    switch (shape.kind) {
      case FieldKind::String:
        if (first(v) != '"') return invalid_type(v, "a string");
        json::decode_string(text_, v.begin + 1, v.end, out.text);
        return std::nullopt;
      case FieldKind::OptionalString:
        if (first(v) == 'n') return std::nullopt;
        if (first(v) != '"') return invalid_type(v, "a string");
        out.optional_text = string(v);
        return std::nullopt;
      case FieldKind::Strings:
        return strings(v, out.strings);
      case FieldKind::Millis:
        return millis(v, out.millis);
      case FieldKind::Flag:
        if (first(v) != 't' && first(v) != 'f') return invalid_type(v, "a boolean");
        out.flag = first(v) == 't';
        return std::nullopt;
      case FieldKind::Actions:
        return actions(v, out.actions);
    }
    return std::nullopt;
  }

  MaybeFault strings(const Value& v, std::vector<std::string>& out) {
    if (first(v) != '[') return invalid_type(v, "a sequence");
    Elements elements(text_, ends_, v.begin);
    Value element;
    while (elements.next(element)) {
      if (first(element) != '"') return invalid_type(element, "a string");
      out.push_back(string(element));
    }
    return std::nullopt;
  }

  MaybeFault millis(const Value& v, std::uint64_t& out) const {
    if (!is_number(v)) return invalid_type(v, "u64");
    const Number n = number(v);
    if (n.kind == Number::Kind::I64) {
      return Fault{"invalid value: " + json::describe_number(n) + ", expected u64", v.end};
    }
    if (n.kind == Number::Kind::F64) return invalid_type(v, "u64");
    out = n.u64;
    return std::nullopt;
  }

  MaybeFault actions(const Value& v, std::vector<SequenceAction>& out) {
    if (first(v) != '[') return invalid_type(v, "a sequence");
    Elements elements(text_, ends_, v.begin);
    Value element;
    while (elements.next(element)) {
      std::size_t variant = 0;
      FieldValues fields;
      if (auto fault = tagged(element, kActionShape, variant, fields)) return fault;
      out.push_back(make_action(variant, fields));
    }
    return std::nullopt;
  }

  static std::uint64_t wait_before(const FieldValue& value) {
    return value.present ? value.millis : kDefaultWaitBeforeMs;
  }

  static SequenceAction make_action(std::size_t variant, FieldValues& f) {
    switch (variant) {
      case 0:
        return KeyPress{std::move(f[0].text), std::move(f[1].strings), wait_before(f[2])};
      case 1:
        return PasteText{std::move(f[0].text), std::move(f[1].optional_text), wait_before(f[2]),
                         f[3].flag};
      case 2:
        return PasteImage{std::move(f[0].text), wait_before(f[1]), f[2].flag};
      default:
        return Wait{f[0].millis};
    }
  }

  std::string_view text_;
  const json::StringEnds* ends_;
};

}  // namespace

Result<InputMessage> decode_request(std::string_view line) {
  json::StringEnds string_ends;
  if (auto fault = json::check_syntax(line, &string_ends)) {
    return fail(std::string(json::message(fault->error)) + json::position_suffix(line, fault->at));
  }
  InputMessage message;
  if (auto fault = Decoder(line, string_ends).request(message)) {
    return fail(fault->message + json::position_suffix(line, fault->at));
  }
  return message;
}

}  // namespace inkpress
