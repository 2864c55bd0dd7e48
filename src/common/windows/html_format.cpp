#include "common/windows/html_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace common::windows {
namespace {

constexpr std::string_view kStartMarker = "<!--StartFragment-->";
constexpr std::string_view kEndMarker = "<!--EndFragment-->";
// Ten digits each, so the header's length does not depend on the values written into it.
constexpr std::string_view kHeaderTemplate =
    "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\n"
    "StartFragment:0000000000\r\nEndFragment:0000000000\r\n";

std::size_t find_ignoring_case(std::string_view text, std::string_view what, std::size_t from) {
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())),
                           text.end(), what.begin(), what.end(),
                           [&](char a, char b) { return lower(a) == lower(b); });
  return found == text.end() ? std::string_view::npos
                             : static_cast<std::size_t>(found - text.begin());
}

std::size_t rfind_ignoring_case(std::string_view text, std::string_view what) {
  std::size_t last = std::string_view::npos;
  for (std::size_t at = find_ignoring_case(text, what, 0); at != std::string_view::npos;
       at = find_ignoring_case(text, what, at + 1)) {
    last = at;
  }
  return last;
}

// Where the body's content starts and ends in `document`; nothing without a whole <body>.
std::optional<std::pair<std::size_t, std::size_t>> body_content(std::string_view document) {
  std::size_t open = find_ignoring_case(document, "<body", 0);
  while (open != std::string_view::npos) {
    const char next = open + 5 < document.size() ? document[open + 5] : '\0';
    if (next == '>' || std::isspace(static_cast<unsigned char>(next))) break;
    open = find_ignoring_case(document, "<body", open + 1);  // <bodyx> is another element
  }
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t open_end = document.find('>', open);
  const std::size_t close = rfind_ignoring_case(document, "</body");
  if (open_end == std::string_view::npos || close == std::string_view::npos || close <= open_end) {
    return std::nullopt;
  }
  return std::pair{open_end + 1, close};
}

void write_offset(std::string& out, std::string_view key, std::size_t value) {
  const std::size_t at = out.find(key);
  char digits[11];
  std::snprintf(digits, sizeof digits, "%010zu", value);
  out.replace(at + key.size(), 10, digits);
}

// The value of "Key:" in the header, as a signed number; nothing when it is absent.
std::optional<long long> header_value(std::string_view header, std::string_view key) {
  std::size_t at = 0;
  while ((at = header.find(key, at)) != std::string_view::npos) {
    const bool line_start = at == 0 || header[at - 1] == '\n' || header[at - 1] == '\r';
    const std::size_t colon = at + key.size();
    if (line_start && colon < header.size() && header[colon] == ':') {
      long long value = 0;
      const char* first = header.data() + colon + 1;
      const char* last = header.data() + header.size();
      while (first < last && *first == ' ') ++first;
      auto [end, error] = std::from_chars(first, last, value);
      if (error == std::errc() && end != first) return value;
      return std::nullopt;
    }
    at = colon;
  }
  return std::nullopt;
}

}  // namespace

std::string make_html_format(std::string_view document) {
  std::string html;
  std::size_t fragment_start = 0, fragment_end = 0;
  if (auto body = body_content(document)) {
    html.reserve(document.size() + kStartMarker.size() + kEndMarker.size());
    html.append(document.substr(0, body->first));
    html.append(kStartMarker);
    fragment_start = html.size();
    html.append(document.substr(body->first, body->second - body->first));
    fragment_end = html.size();
    html.append(kEndMarker);
    html.append(document.substr(body->second));
  } else {
    html = "<html><body>";
    html.append(kStartMarker);
    fragment_start = html.size();
    html.append(document);
    fragment_end = html.size();
    html.append(kEndMarker);
    html.append("</body></html>");
  }
  std::string out(kHeaderTemplate);
  const std::size_t header = out.size();
  write_offset(out, "StartHTML:", header);
  write_offset(out, "EndHTML:", header + html.size());
  write_offset(out, "StartFragment:", header + fragment_start);
  write_offset(out, "EndFragment:", header + fragment_end);
  out += html;
  return out;
}

std::optional<std::string> html_format_document(std::string_view bytes) {
  // The header is ASCII lines before the first tag; its offsets count from the very first byte.
  const std::string_view header = bytes.substr(0, bytes.find('<'));
  const auto start_html = header_value(header, "StartHTML");
  const auto end_html = header_value(header, "EndHTML");
  const auto start_fragment = header_value(header, "StartFragment");
  const auto end_fragment = header_value(header, "EndFragment");
  const auto size = static_cast<long long>(bytes.size());
  auto fits = [&](std::optional<long long> start, std::optional<long long> end) {
    return start && end && *start >= static_cast<long long>(header.size()) && *start <= *end &&
           *end <= size;
  };
  auto slice = [&](long long start, long long end) {
    return std::string(
        bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  };
  if (fits(start_html, end_html)) return slice(*start_html, *end_html);
  if (fits(start_fragment, end_fragment)) return slice(*start_fragment, *end_fragment);
  return std::nullopt;
}

}  // namespace common::windows
