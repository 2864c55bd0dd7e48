#pragma once
// A portable RTF reader that turns an RTF document into a UTF-8 HTML document, for systems whose
// toolkit has no converter of its own.
//
// Supported subset:
// - Structure: groups, control words (with optional signed parameter and the delimiting space),
//   control symbols. Groups are kept on an explicit stack, so nesting depth costs heap, not call
//   stack; beyond 4096 levels further groups share the formatting of the deepest kept level.
// - Text: raw bytes and \'hh escapes decoded with the code page in force: \ansicpgN (1250-1258,
//   874, 437, 850, 852, 855, 857, 862, 866, 869, 10000 Mac Roman, 20866 KOI8-R, 28591-28605,
//   the double-byte pages 932, 936, 949, 950 and 65001 UTF-8; 1252 is built in, the others come
//   from iconv, and a page iconv cannot open is read as 1252), \ansi, \mac,
//   \pc, \pca, and per font \fcharsetN from the font table. \uN (negative values wrap to
//   unsigned 16 bits, surrogate pairs are joined) with its \ucN fallback skipped; \bin skipped.
// - Breaks: \par, \sect, \page and table rows (\row) end a paragraph (<p>), \line gives <br>,
//   a backslash before a line break is \par, \tab and table cells (\cell) give a tab.
// - Characters: \~ no-break space, \_ no-break hyphen, \- dropped; \emdash, \endash, \bullet,
//   \lquote, \rquote, \ldblquote, \rdblquote, \emspace, \enspace, \qmspace, \zwj, \zwnj, \lrm,
//   \rlm.
// - Character formatting: \b, \i, \ul (and its variants), \ulnone, \strike, \striked, \cfN from
//   the colour table, \plain. Each run is written as <span style="color:#rrggbb"> around <b>,
//   <i>, <u>, <s> as needed.
// - Skipped destinations: \fonttbl and \colortbl (read for charsets and colours), \stylesheet,
//   \info, every group opened with \*, pictures, objects, headers, footers, footnotes, field
//   instructions (field results are kept), bookmarks, list and revision tables, themes.
// Everything else (paragraph layout, fonts and sizes, table layout, list numbering) is read and
// ignored; the text itself always survives. Text is HTML-escaped; C0 control characters other
// than tab are dropped and every byte sequence is decoded to valid UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace quillpick {

// The HTML document, or nothing when `rtf` does not start with "{\rtf" (after white space).
std::optional<std::string> convertRtfToHtml(std::string_view rtf);

}  // namespace quillpick
