#pragma once
// The Windows clipboard's HTML form, the registered format "HTML Format": UTF-8 HTML behind a
// header of byte offsets (StartHTML/EndHTML, the document; StartFragment/EndFragment, the part
// that was selected or is to be inserted). Readers find the content by these offsets alone, so
// they must be exact.

#include <optional>
#include <string>
#include <string_view>

namespace common::windows {

inline constexpr std::string_view kHtmlFormatName = "HTML Format";

// `document` (UTF-8) as "HTML Format" bytes, without the terminating NUL. The fragment is what
// lies inside the document's <body> element; a document without one is wrapped in
// <html><body>, whole as the fragment.
std::string make_html_format(std::string_view document);

// The HTML of "HTML Format" bytes as a program put them there: the document between StartHTML
// and EndHTML, or the fragment where the header gives no document (StartHTML -1). Nothing when
// the header is missing or its offsets do not fit the bytes.
std::optional<std::string> html_format_document(std::string_view bytes);

}  // namespace common::windows
