#include "common/clipboard/content.h"

#include "common/clipboard/encodings.h"
#include "common/clipboard/png_encoder.h"
#include "common/clipboard/targets.h"

namespace common::clipboard {
namespace {

// The plain-text forms every text content offers, STRING last (and only when it fits).
constexpr Form kTextForms[] = {
    {kUtf8String, kUtf8String},
    {kTextPlainUtf8, kTextPlainUtf8},
    {kText, kUtf8String},
};
constexpr Form kStringForm = {kString, kString};
constexpr Form kHtmlForm = {kHtml, kHtml};
constexpr Form kPngForm = {kPng, kPng};
constexpr Form kHintForm = {kPasswordManagerHint, kPasswordManagerHint};

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

Content::Content(Kind kind, std::string main, SharedText plain, History history)
    : kind_(kind),
      history_(history),
      main_(std::move(main)),
      plain_(plain ? std::move(plain) : std::make_shared<const std::string>()) {}

std::shared_ptr<const Content> Content::empty() {
  return std::make_shared<const Content>(Kind::Empty, std::string(), nullptr);
}

std::shared_ptr<const Content> Content::text(std::string text, History history) {
  return Content::text(std::make_shared<const std::string>(std::move(text)), history);
}

std::shared_ptr<const Content> Content::text(SharedText text, History history) {
  return std::make_shared<const Content>(Kind::Text, std::string(), std::move(text), history);
}

std::shared_ptr<const Content> Content::html(std::string html_document,
                                             std::string plain_alternative, History history) {
  return std::make_shared<const Content>(
      Kind::Html, std::move(html_document),
      std::make_shared<const std::string>(std::move(plain_alternative)), history);
}

std::shared_ptr<const Content> Content::png(std::string png, History history) {
  return std::make_shared<const Content>(Kind::Png, std::move(png), nullptr, history);
}

Result<std::shared_ptr<const Content>> Content::image(const RgbaImage& image, History history) {
  auto png_bytes = encode_png(image);
  if (!png_bytes) return fail(png_bytes.error());
  return png(std::move(png_bytes).value(), history);
}

std::vector<Form> Content::forms() const {
  std::vector<Form> forms;
  if (kind_ == Kind::Html) forms.push_back(kHtmlForm);
  if (kind_ == Kind::Png) forms.push_back(kPngForm);
  if (has_text()) {
    // One by one: GCC 12 at -O3 warns falsely (-Warray-bounds, the vector range-copy false
    // positives around GCC bug 107852) when the array is inserted as a range after a push_back.
    for (const Form& form : kTextForms) forms.push_back(form);
    // STRING is Latin-1 by definition; a text it cannot carry is not offered that way at all
    // rather than offered damaged.
    if (latin1()) forms.push_back(kStringForm);
  }
  // Last: a reader choosing the first form it knows never picks the marker over the content.
  if (has_hint()) forms.push_back(kHintForm);
  return forms;
}

std::string_view Content::type_of(std::string_view name) const {
  if (name == kHtml) return kind_ == Kind::Html ? kHtml : std::string_view();
  if (name == kPng) return kind_ == Kind::Png ? kPng : std::string_view();
  if (name == kPasswordManagerHint) return has_hint() ? kPasswordManagerHint : std::string_view();
  if (!has_text()) return {};
  for (const Form& form : kTextForms) {
    if (form.name == name) return form.type;
  }
  if (name == kString && latin1()) return kString;
  return {};
}

SharedBytes Content::bytes(std::string_view name) const {
  // The source strings are served as they are: the returned pointer shares ownership of the
  // whole content instead of copying the bytes out.
  auto self = shared_from_this();
  if ((name == kHtml && kind_ == Kind::Html) || (name == kPng && kind_ == Kind::Png)) {
    return SharedBytes(self, &main_);
  }
  if (name == kPasswordManagerHint) {
    if (!has_hint()) return nullptr;
    static const auto* const secret = new std::string(kSecretHint);
    return SharedBytes(self, secret);
  }
  if (!has_text()) return nullptr;
  for (const Form& form : kTextForms) {
    if (form.name == name) return plain_;
  }
  if (name == kString) return latin1();
  return nullptr;
}

SharedBytes Content::latin1() const {
  std::lock_guard lock(mutex_);
  if (latin1_ == Latin1::Unknown) {
    if (is_ascii(*plain_)) {
      latin1_ = Latin1::SameBytes;  // ASCII is its own Latin-1: no second copy of the text
    } else if (auto converted = utf8_to_latin1(*plain_)) {
      latin1_ = Latin1::Converted;
      latin1_bytes_ = std::make_shared<const std::string>(std::move(*converted));
    } else {
      latin1_ = Latin1::NotRepresentable;
    }
  }
  if (latin1_ == Latin1::SameBytes) return plain_;
  return latin1_bytes_;
}

}  // namespace common::clipboard
