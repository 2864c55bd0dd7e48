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
// Offered by our own text contents only on Wayland (see wayland/clipboard.cpp); a saved content
// offers it wherever its owner did.
constexpr Form kTextPlainForm = {kTextPlain, kTextPlain};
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

Content::Content(std::vector<SavedForm> saved, SharedText text, History history)
    : kind_(Kind::Saved),
      history_(history),
      plain_(text ? std::move(text) : std::make_shared<const std::string>()),
      saved_(std::move(saved)) {}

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

std::shared_ptr<const Content> Content::saved(const Snapshot& snapshot, History history) {
  std::vector<SavedForm> forms;
  for (const SavedForm& form : snapshot.forms) {
    if (form.item == 0 && (form.bytes || snapshot.text)) forms.push_back(form);
  }
  if (forms.empty()) return empty();
  return std::make_shared<const Content>(std::move(forms), snapshot.text, history);
}

bool Content::has_hint() const {
  // A saved content that had the marker already serves it as it was saved.
  return history_ == History::Exclude && kind_ != Kind::Empty &&
         saved_form(kPasswordManagerHint) == nullptr;
}

const SavedForm* Content::saved_form(std::string_view name) const {
  for (const SavedForm& form : saved_) {
    if (form.name == name) return &form;
  }
  return nullptr;
}

std::optional<Form> Content::text_form(std::string_view name) const {
  for (const Form& form : kTextForms) {
    if (form.name == name) return form;
  }
  if (name == kString) return latin1() ? std::optional(kStringForm) : std::nullopt;
  if (name == kTextPlain) return kTextPlainForm;
  return std::nullopt;
}

SharedBytes Content::text_bytes(std::string_view name) const {
  if (!text_form(name)) return nullptr;
  return name == kString ? latin1() : plain_;
}

std::vector<Form> Content::forms() const {
  std::vector<Form> forms;
  for (const SavedForm& form : saved_) {
    if (form.bytes) {
      forms.push_back({form.name, form.type});
    } else if (auto text = text_form(form.name)) {
      forms.push_back(*text);
    }
  }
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
  if (kind_ == Kind::Saved) {
    if (const SavedForm* form = saved_form(name)) {
      if (form->bytes) return form->type;
      const auto text = text_form(name);
      return text ? text->type : std::string_view();
    }
    return name == kPasswordManagerHint && has_hint() ? kPasswordManagerHint : std::string_view();
  }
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
  if (kind_ == Kind::Saved) {
    if (const SavedForm* form = saved_form(name))
      return form->bytes ? form->bytes : text_bytes(name);
    if (name != kPasswordManagerHint) return nullptr;
  }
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
