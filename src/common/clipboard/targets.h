#pragma once
// Names of the forms a clipboard content is offered in. On X11 they are selection targets; on
// Wayland the same strings are MIME types of a data offer (the X11-style text names are what
// Wayland clients expect there too).

#include <array>
#include <string_view>

namespace common::clipboard {

// Plain text, in the order an owner offers it and a reader asks for it.
inline constexpr std::string_view kUtf8String = "UTF8_STRING";
inline constexpr std::string_view kTextPlainUtf8 = "text/plain;charset=utf-8";
inline constexpr std::string_view kText = "TEXT";
inline constexpr std::string_view kString = "STRING";  // Latin-1 by definition
inline constexpr std::string_view kTextPlain = "text/plain";
inline constexpr std::string_view kCompoundText = "COMPOUND_TEXT";

inline constexpr std::string_view kHtml = "text/html";
inline constexpr std::string_view kPng = "image/png";
inline constexpr std::string_view kUriList = "text/uri-list";
inline constexpr std::string_view kGnomeCopiedFiles = "x-special/gnome-copied-files";
// Asks clipboard history managers to leave the content out; its bytes are kSecretHint.
inline constexpr std::string_view kPasswordManagerHint = "x-kde-passwordManagerHint";
inline constexpr std::string_view kSecretHint = "secret";

// Targets an X11 owner answers itself, ahead of the content's own.
inline constexpr std::string_view kTargets = "TARGETS";
inline constexpr std::string_view kTimestamp = "TIMESTAMP";
inline constexpr std::string_view kMultiple = "MULTIPLE";

// What a reader of plain text asks for, best first.
inline constexpr std::array<std::string_view, 5> kPlainTextReadOrder = {kUtf8String, kTextPlainUtf8,
                                                                        kString, kText, kTextPlain};
// Rich text, best first.
inline constexpr std::array<std::string_view, 3> kRtfReadOrder = {"text/rtf", "application/rtf",
                                                                  "text/richtext"};

// Every name a content of ours can be offered under (an owner may prepare them once).
inline constexpr std::array<std::string_view, 7> kOfferedNames = {
    kHtml, kUtf8String, kTextPlainUtf8, kText, kString, kPng, kPasswordManagerHint};

}  // namespace common::clipboard
