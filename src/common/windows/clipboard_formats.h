#pragma once
// The Windows clipboard's formats by the names its transport (clipboard.h) lists them under, and
// which of them a snapshot (common/clipboard/snapshot.h) saves. No Win32 here: built and tested
// on every system.
//
// Names: a standard format by its constant's name (CF_UNICODETEXT), a registered format by its
// registered name ("HTML Format"), any other by CF_ and its number (CF_512). A registered name
// that reads as one of those or as one of the clipboard core's names (programs register
// "image/png", and nothing stops one registering "CF_TEXT") is listed as CF_ and its number
// instead, so that every listed name stands for one format. Each format the shared read rules
// ask for is also listed under the core's name for it (kCoreNames), right after its own name.
//
// A snapshot saves the formats that hold content of their own as bytes. Left out without a word:
// - the core's names, second names of formats listed already;
// - what the system converts from another format on the clipboard ("Synthesized Clipboard
//   Formats" in the Win32 documentation) and makes again from the saved one when it is put
//   back: CF_TEXT, CF_OEMTEXT and CF_LOCALE beside CF_UNICODETEXT (the text is saved as
//   Unicode, the one form that holds every character; the system converts the code-page forms
//   from it, and sets CF_LOCALE to the writer's input language, as for any text written); of
//   CF_DIB and CF_DIBV5 the one listed later, and CF_BITMAP and CF_PALETTE beside either; of
//   CF_ENHMETAFILE and CF_METAFILEPICT the one listed later. EnumClipboardFormats lists the
//   format that was put on the clipboard before the ones converted from it;
// - what refers to the owner rather than holding content: CF_OWNERDISPLAY (the owner paints
//   it), "DataObject" and "Wine Marshalled DataObject" (the owner's live OLE data object, which
//   OleFlushClipboard blanks when the owner leaves; "Ole Private Data", the description of the
//   formats that OLE readers go by, is saved).
// Formats whose data is a handle to a system object, not memory (is_handle_format), cannot be
// saved as bytes: they stay in the list, the transport refuses them, and the snapshot's log line
// names them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clipboard/snapshot.h"
#include "common/clipboard/targets.h"
#include "common/windows/html_format.h"

namespace common::windows {

// The standard formats' numbers (winuser.h), here without Win32.
inline constexpr std::uint32_t kCfText = 1;
inline constexpr std::uint32_t kCfBitmap = 2;
inline constexpr std::uint32_t kCfMetafilePict = 3;
inline constexpr std::uint32_t kCfOemText = 7;
inline constexpr std::uint32_t kCfDib = 8;
inline constexpr std::uint32_t kCfPalette = 9;
inline constexpr std::uint32_t kCfUnicodeText = 13;
inline constexpr std::uint32_t kCfEnhMetafile = 14;
inline constexpr std::uint32_t kCfHdrop = 15;
inline constexpr std::uint32_t kCfLocale = 16;
inline constexpr std::uint32_t kCfDibV5 = 17;
inline constexpr std::uint32_t kCfOwnerDisplay = 0x80;
inline constexpr std::uint32_t kCfDspBitmap = 0x82;
inline constexpr std::uint32_t kCfDspMetafilePict = 0x83;
inline constexpr std::uint32_t kCfDspEnhMetafile = 0x8E;
inline constexpr std::uint32_t kCfPrivateFirst = 0x200;
inline constexpr std::uint32_t kCfGdiObjLast = 0x3FF;  // the private range, then the GDI one
inline constexpr std::uint32_t kFirstRegisteredFormat = 0xC000;
inline constexpr std::uint32_t kLastFormat = 0xFFFF;

struct StandardFormat {
  std::uint32_t number;
  std::string_view name;
};
inline constexpr std::array<StandardFormat, 22> kStandardFormats = {{
    {kCfText, "CF_TEXT"},
    {kCfBitmap, "CF_BITMAP"},
    {kCfMetafilePict, "CF_METAFILEPICT"},
    {4, "CF_SYLK"},
    {5, "CF_DIF"},
    {6, "CF_TIFF"},
    {kCfOemText, "CF_OEMTEXT"},
    {kCfDib, "CF_DIB"},
    {kCfPalette, "CF_PALETTE"},
    {10, "CF_PENDATA"},
    {11, "CF_RIFF"},
    {12, "CF_WAVE"},
    {kCfUnicodeText, "CF_UNICODETEXT"},
    {kCfEnhMetafile, "CF_ENHMETAFILE"},
    {kCfHdrop, "CF_HDROP"},
    {kCfLocale, "CF_LOCALE"},
    {kCfDibV5, "CF_DIBV5"},
    {kCfOwnerDisplay, "CF_OWNERDISPLAY"},
    {0x81, "CF_DSPTEXT"},
    {kCfDspBitmap, "CF_DSPBITMAP"},
    {kCfDspMetafilePict, "CF_DSPMETAFILEPICT"},
    {kCfDspEnhMetafile, "CF_DSPENHMETAFILE"},
}};

inline constexpr std::string_view kPngFormatName = "PNG";
inline constexpr std::string_view kRtfFormatName = "Rich Text Format";

// The clipboard core's names for the formats the shared read rules ask for.
struct CoreName {
  std::string_view core;
  std::string_view windows;
};
inline constexpr std::array<CoreName, 4> kCoreNames = {{
    {clipboard::kUtf8String, "CF_UNICODETEXT"},
    {clipboard::kHtml, kHtmlFormatName},
    {clipboard::kRtfReadOrder[0], kRtfFormatName},
    {clipboard::kPng, kPngFormatName},
}};

// The name a format is listed under; `registered` is its registered name (empty for a standard
// format or one without a name).
std::string listed_format_name(std::uint32_t format, std::string_view registered);
// The core's name for the format listed as `windows_name`, where the read rules ask for it.
std::optional<std::string_view> core_format_name(std::string_view windows_name);
// The format a listed name (or a core name) stands for: its number, when the name gives one (a
// standard name, CF_ and a number from 1 to 0xFFFF); else the name to register. Nothing for a
// name that no format can have (empty).
struct FormatName {
  std::uint32_t number = 0;  // 0: register `registered`
  std::string_view registered;
};
std::optional<FormatName> format_of_name(std::string_view name);

// Whether the format's data is a handle to a system object (a bitmap, a palette, a metafile, an
// owner's private handle) rather than memory that can be copied.
bool is_handle_format(std::uint32_t format);

// The listed names, in their order, that a snapshot asks for (see above).
std::vector<std::string> snapshot_formats(std::vector<std::string> listed);
// The plain text is read through the core's UTF8_STRING and saved as CF_UNICODETEXT.
inline constexpr std::array<std::string_view, 2> kSnapshotTextTypes = {clipboard::kUtf8String,
                                                                       "CF_UNICODETEXT"};
// The rules of a snapshot of the Windows clipboard.
clipboard::SnapshotRules snapshot_rules();

}  // namespace common::windows
