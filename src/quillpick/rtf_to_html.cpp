#include "quillpick/rtf_to_html.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "common/utf8.h"
#include "quillpick/code_page.h"

namespace quillpick {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::size_t kMaxKeptDepth = 4096;
constexpr int kDefaultCodePage = 1252;

// --- Code pages ---------------------------------------------------------------------------

// Windows-1252 at 0x80..0x9F; the rest of the page is Latin-1. Built in because it is the page of
// almost every document and must work even where iconv has no converters installed.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

bool isMultiByteCodePage(int code_page) {
  switch (code_page) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361:
    case 65001:
      return true;
    default:
      return false;
  }
}

int codePageOfCharset(int charset) {
  switch (charset) {
    case 77:
      return 10000;
    case 128:
      return 932;
    case 129:
      return 949;
    case 130:
      return 1361;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 255:
      return 437;
    default:
      return 0;  // the document's page
  }
}

// Decodes the bytes of one code page to UTF-8.
class CodePageDecoder {
 public:
  explicit CodePageDecoder(int code_page) {
    if (isMultiByteCodePage(code_page)) {
      multi_ = std::make_unique<CodePageConverter>(code_page);
      if (multi_->ok()) return;
      multi_.reset();
      code_page = kDefaultCodePage;
    }
    buildTable(code_page);
  }

  void decode(std::string_view bytes, std::string& out) {
    if (multi_) {
      multi_->convert(bytes, out);
      return;
    }
    for (char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        out += c;
      } else {
        out.append(high_[byte - 0x80].data(), high_[byte - 0x80].size());
      }
    }
  }

 private:
  void buildTable(int code_page) {
    if (code_page != kDefaultCodePage) {
      CodePageConverter single(code_page);
      if (single.ok()) {
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
          const char in = static_cast<char>(byte);
          std::string& entry = high_[byte - 0x80];
          single.convert(std::string_view(&in, 1), entry);
          if (entry.empty()) common::utf8::append(entry, kReplacement);
        }
        return;
      }
    }
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const char32_t cp = byte < 0xA0 ? kCp1252High[byte - 0x80] : static_cast<char32_t>(byte);
      common::utf8::append(high_[byte - 0x80], cp);
    }
  }

  std::array<std::string, 128> high_;
  std::unique_ptr<CodePageConverter> multi_;
};

// --- HTML output ----------------------------------------------------------------------------

struct Color {
  bool automatic = true;
  std::uint8_t red = 0, green = 0, blue = 0;
};

struct CharFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int color = -1;  // index into the colour table; -1 = automatic
  bool operator==(const CharFormat&) const = default;
};

class HtmlWriter {
 public:
  HtmlWriter() {
    out_ =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<style>p{margin:0;white-space:pre-wrap}</style>\n</head>\n<body>\n";
  }

  // `utf8` must be valid UTF-8.
  void text(std::string_view utf8, const CharFormat& format, const std::vector<Color>& colors) {
    if (utf8.empty()) return;
    openRun(format, colors);
    appendEscaped(utf8);
  }

  void lineBreak(const CharFormat& format, const std::vector<Color>& colors) {
    openRun(format, colors);
    out_ += "<br>";
  }

  void paragraphBreak() {
    if (!in_paragraph_) {
      out_ += "<p><br></p>\n";
      return;
    }
    closeRun();
    out_ += "</p>\n";
    in_paragraph_ = false;
  }

  std::string finish() {
    if (in_paragraph_) {
      closeRun();
      out_ += "</p>\n";
    }
    out_ += "</body>\n</html>\n";
    return std::move(out_);
  }

 private:
  void openRun(const CharFormat& format, const std::vector<Color>& colors) {
    if (!in_paragraph_) {
      out_ += "<p>";
      in_paragraph_ = true;
      run_open_ = false;
    }
    if (run_open_ && format == open_) return;
    closeRun();
    open_ = format;
    run_open_ = true;
    color_open_ = false;
    if (format.color >= 0 && static_cast<std::size_t>(format.color) < colors.size() &&
        !colors[format.color].automatic) {
      const Color& c = colors[format.color];
      static constexpr char kHex[] = "0123456789abcdef";
      out_ += "<span style=\"color:#";
      for (std::uint8_t component : {c.red, c.green, c.blue}) {
        out_ += kHex[component >> 4];
        out_ += kHex[component & 0xF];
      }
      out_ += "\">";
      color_open_ = true;
    }
    if (format.bold) out_ += "<b>";
    if (format.italic) out_ += "<i>";
    if (format.underline) out_ += "<u>";
    if (format.strike) out_ += "<s>";
  }

  void closeRun() {
    if (!run_open_) return;
    if (open_.strike) out_ += "</s>";
    if (open_.underline) out_ += "</u>";
    if (open_.italic) out_ += "</i>";
    if (open_.bold) out_ += "</b>";
    if (color_open_) out_ += "</span>";
    run_open_ = false;
  }

  void appendEscaped(std::string_view s) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto byte = static_cast<unsigned char>(s[i]);
      const char* replacement = nullptr;
      switch (byte) {
        case '&':
          replacement = "&amp;";
          break;
        case '<':
          replacement = "&lt;";
          break;
        case '>':
          replacement = "&gt;";
          break;
        case '"':
          replacement = "&quot;";
          break;
        case '\t':
          continue;
        default:
          if (byte >= 0x20) continue;
          replacement = "";  // other C0 controls have no place in HTML text
      }
      out_.append(s.data() + start, i - start);
      out_ += replacement;
      start = i + 1;
    }
    out_.append(s.data() + start, s.size() - start);
  }

  std::string out_;
  bool in_paragraph_ = false;
  bool run_open_ = false;
  bool color_open_ = false;
  CharFormat open_;
};

// --- Control words --------------------------------------------------------------------------

enum class Word : std::uint8_t {
  SkipDestination,
  FontTable,
  ColorTable,
  Paragraph,
  Line,
  Tab,
  Character,  // a fixed character, see kCharacterWords
  Unicode,
  UnicodeSkip,
  Bold,
  Italic,
  Underline,
  UnderlineNone,
  Strike,
  ForeColor,
  Plain,
  Ansi,
  Mac,
  Pc,
  Pca,
  AnsiCodePage,
  Font,
  DefaultFont,
  FontCharset,
  Red,
  Green,
  Blue,
  Binary,
};

struct WordEntry {
  std::string_view name;
  Word word;
  char32_t character = 0;
};

// Sorted by name for binary search.
constexpr WordEntry kWords[] = {
    {"annotation", Word::SkipDestination},
    {"ansi", Word::Ansi},
    {"ansicpg", Word::AnsiCodePage},
    {"atnauthor", Word::SkipDestination},
    {"atnid", Word::SkipDestination},
    {"author", Word::SkipDestination},
    {"b", Word::Bold},
    {"bin", Word::Binary},
    {"bkmkend", Word::SkipDestination},
    {"bkmkstart", Word::SkipDestination},
    {"blue", Word::Blue},
    {"bullet", Word::Character, 0x2022},
    {"buptim", Word::SkipDestination},
    {"cell", Word::Tab},
    {"cf", Word::ForeColor},
    {"colorschememapping", Word::SkipDestination},
    {"colortbl", Word::ColorTable},
    {"comment", Word::SkipDestination},
    {"company", Word::SkipDestination},
    {"creatim", Word::SkipDestination},
    {"datastore", Word::SkipDestination},
    {"deff", Word::DefaultFont},
    {"doccomm", Word::SkipDestination},
    {"docvar", Word::SkipDestination},
    {"emdash", Word::Character, 0x2014},
    {"emspace", Word::Character, 0x2003},
    {"endash", Word::Character, 0x2013},
    {"enspace", Word::Character, 0x2002},
    {"f", Word::Font},
    {"fcharset", Word::FontCharset},
    {"filetbl", Word::SkipDestination},
    {"fldinst", Word::SkipDestination},
    {"fonttbl", Word::FontTable},
    {"footer", Word::SkipDestination},
    {"footerf", Word::SkipDestination},
    {"footerl", Word::SkipDestination},
    {"footerr", Word::SkipDestination},
    {"footnote", Word::SkipDestination},
    {"ftncn", Word::SkipDestination},
    {"ftnsep", Word::SkipDestination},
    {"ftnsepc", Word::SkipDestination},
    {"generator", Word::SkipDestination},
    {"green", Word::Green},
    {"header", Word::SkipDestination},
    {"headerf", Word::SkipDestination},
    {"headerl", Word::SkipDestination},
    {"headerr", Word::SkipDestination},
    {"i", Word::Italic},
    {"info", Word::SkipDestination},
    {"keywords", Word::SkipDestination},
    {"latentstyles", Word::SkipDestination},
    {"ldblquote", Word::Character, 0x201C},
    {"line", Word::Line},
    {"listoverridetable", Word::SkipDestination},
    {"listtable", Word::SkipDestination},
    {"lquote", Word::Character, 0x2018},
    {"lrm", Word::Character, 0x200E},
    {"mac", Word::Mac},
    {"mmathPr", Word::SkipDestination},
    {"nestcell", Word::Tab},
    {"nestrow", Word::Paragraph},
    {"nonshppict", Word::SkipDestination},
    {"object", Word::SkipDestination},
    {"operator", Word::SkipDestination},
    {"page", Word::Paragraph},
    {"par", Word::Paragraph},
    {"pc", Word::Pc},
    {"pca", Word::Pca},
    {"pgdsctbl", Word::SkipDestination},
    {"pict", Word::SkipDestination},
    {"plain", Word::Plain},
    {"printim", Word::SkipDestination},
    {"private", Word::SkipDestination},
    {"qmspace", Word::Character, 0x2005},
    {"rdblquote", Word::Character, 0x201D},
    {"red", Word::Red},
    {"revtbl", Word::SkipDestination},
    {"revtim", Word::SkipDestination},
    {"rlm", Word::Character, 0x200F},
    {"row", Word::Paragraph},
    {"rquote", Word::Character, 0x2019},
    {"rsidtbl", Word::SkipDestination},
    {"sect", Word::Paragraph},
    {"shpinst", Word::SkipDestination},
    {"strike", Word::Strike},
    {"striked", Word::Strike},
    {"stylesheet", Word::SkipDestination},
    {"subject", Word::SkipDestination},
    {"tab", Word::Tab},
    {"template", Word::SkipDestination},
    {"themedata", Word::SkipDestination},
    {"title", Word::SkipDestination},
    {"u", Word::Unicode},
    {"uc", Word::UnicodeSkip},
    {"ul", Word::Underline},
    {"uld", Word::Underline},
    {"uldash", Word::Underline},
    {"uldashd", Word::Underline},
    {"uldashdd", Word::Underline},
    {"uldb", Word::Underline},
    {"ulhwave", Word::Underline},
    {"ulldash", Word::Underline},
    {"ulnone", Word::UnderlineNone},
    {"ulth", Word::Underline},
    {"ulthd", Word::Underline},
    {"ulthdash", Word::Underline},
    {"ulthdashd", Word::Underline},
    {"ulthdashdd", Word::Underline},
    {"ulthldash", Word::Underline},
    {"ululdbwave", Word::Underline},
    {"ulw", Word::Underline},
    {"ulwave", Word::Underline},
    {"xe", Word::SkipDestination},
    {"xmlnstbl", Word::SkipDestination},
    {"zwj", Word::Character, 0x200D},
    {"zwnj", Word::Character, 0x200C},
};

static_assert(std::is_sorted(std::begin(kWords), std::end(kWords),
                             [](const WordEntry& a, const WordEntry& b) {
                               return a.name < b.name;
                             }));

const WordEntry* findWord(std::string_view name) {
  const auto* end = std::end(kWords);
  const auto* it =
      std::lower_bound(std::begin(kWords), end, name,
                       [](const WordEntry& e, std::string_view n) { return e.name < n; });
  return it != end && it->name == name ? it : nullptr;
}

// --- Reader ---------------------------------------------------------------------------------

enum class Destination : std::uint8_t { Text, Skip, FontTable, ColorTable };

struct GroupState {
  Destination destination = Destination::Text;
  CharFormat format;
  int unicode_skip = 1;
  int font = -1;
};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Bytes that end a run of plain text.
constexpr std::array<bool, 256> makeSpecialTable() {
  std::array<bool, 256> table{};
  table['\\'] = table['{'] = table['}'] = table['\r'] = table['\n'] = true;
  return table;
}
constexpr std::array<bool, 256> kSpecial = makeSpecialTable();

class RtfReader {
 public:
  explicit RtfReader(std::string_view rtf) : in_(rtf) { stack_.emplace_back(); }

  std::string run() {
    while (pos_ < in_.size() && !finished_) step();
    flushText();
    return writer_.finish();
  }

 private:
  GroupState& state() { return stack_.back(); }

  void step() {
    const char c = in_[pos_];
    switch (c) {
      case '{':
        ++pos_;
        openGroup();
        return;
      case '}':
        ++pos_;
        closeGroup();
        return;
      case '\\':
        ++pos_;
        control();
        return;
      case '\r':
      case '\n':
        ++pos_;
        return;
      default:
        textRun();
    }
  }

  void openGroup() {
    flushText();
    fallback_left_ = 0;
    if (stack_.size() >= kMaxKeptDepth) {
      ++excess_depth_;
      return;
    }
    stack_.push_back(stack_.back());
  }

  void closeGroup() {
    flushText();
    fallback_left_ = 0;
    if (excess_depth_ > 0) {
      --excess_depth_;
      return;
    }
    if (state().destination == Destination::ColorTable) endColorTable();
    stack_.pop_back();
    if (stack_.size() <= 1) {
      finished_ = true;  // the document group is closed; anything after it is not RTF
      if (stack_.empty()) stack_.emplace_back();
    }
  }

  // A run of bytes up to the next special byte.
  void textRun() {
    std::size_t end = pos_;
    while (end < in_.size() && !kSpecial[static_cast<unsigned char>(in_[end])]) ++end;
    std::string_view run = in_.substr(pos_, end - pos_);
    pos_ = end;
    while (fallback_left_ > 0 && !run.empty()) {
      run.remove_prefix(1);
      --fallback_left_;
    }
    if (run.empty()) return;
    switch (state().destination) {
      case Destination::Text:
        pending_.append(run);
        return;
      case Destination::ColorTable:
        for (char ch : run) {
          if (ch == ';') pushColor();
        }
        return;
      case Destination::FontTable:
      case Destination::Skip:
        return;
    }
  }

  void control() {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (isLetter(c)) {
      controlWord();
      return;
    }
    ++pos_;
    if (c == '\'') {
      hexEscape();
      return;
    }
    if (consumeFallback()) return;
    switch (c) {
      case '\\':
      case '{':
      case '}':
        if (state().destination == Destination::Text) pending_ += c;
        return;
      case '~':
        emitCharacter(0x00A0);
        return;
      case '_':
        emitCharacter(0x2011);
        return;
      case '*':
        state().destination = Destination::Skip;
        return;
      case '\r':
      case '\n':
        paragraph();
        return;
      default:
        return;  // \-, \|, \: and unknown symbols show nothing
    }
  }

  // A skipped fallback character after \uN; true when this token was one.
  bool consumeFallback() {
    if (fallback_left_ == 0) return false;
    --fallback_left_;
    return true;
  }

  void hexEscape() {
    int value = -1;
    if (pos_ + 1 < in_.size()) {
      const int high = hexValue(in_[pos_]);
      const int low = hexValue(in_[pos_ + 1]);
      if (high >= 0 && low >= 0) value = high * 16 + low;
    }
    if (value < 0) return;  // a broken escape shows nothing
    pos_ += 2;
    if (consumeFallback()) return;
    switch (state().destination) {
      case Destination::Text:
        pending_ += static_cast<char>(value);
        return;
      case Destination::ColorTable:
        if (value == ';') pushColor();
        return;
      default:
        return;
    }
  }

  void controlWord() {
    const std::size_t name_start = pos_;
    while (pos_ < in_.size() && isLetter(in_[pos_])) ++pos_;
    const std::string_view name =
        in_.substr(name_start, std::min<std::size_t>(pos_ - name_start, 32));
    bool has_param = false;
    bool negative = false;
    std::int64_t param = 0;
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && isDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    while (pos_ < in_.size() && isDigit(in_[pos_])) {
      has_param = true;
      if (param < 100000000000LL) param = param * 10 + (in_[pos_] - '0');
      ++pos_;
    }
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    param = std::clamp<std::int64_t>(negative ? -param : param, INT32_MIN, INT32_MAX);
    const WordEntry* entry = findWord(name);
    if (entry && entry->word == Word::Binary) {
      skipBinary(has_param ? param : 0);
      return;
    }
    if (consumeFallback()) return;
    if (entry) apply(*entry, has_param, static_cast<int>(param));
  }

  void skipBinary(std::int64_t count) {
    flushText();
    const std::size_t left = in_.size() - pos_;
    pos_ += count <= 0 ? 0 : std::min<std::size_t>(left, static_cast<std::size_t>(count));
  }

  void apply(const WordEntry& entry, bool has_param, int param) {
    GroupState& s = state();
    const bool on = !has_param || param != 0;
    switch (entry.word) {
      case Word::SkipDestination:
        s.destination = Destination::Skip;
        return;
      case Word::FontTable:
        flushText();
        s.destination = Destination::FontTable;
        return;
      case Word::ColorTable:
        flushText();
        s.destination = Destination::ColorTable;
        colors_.clear();
        color_ = Color{};
        return;
      case Word::Paragraph:
        paragraph();
        return;
      case Word::Line:
        if (s.destination != Destination::Text) return;
        flushText();
        writer_.lineBreak(s.format, colors_);
        return;
      case Word::Tab:
        emitCharacter('\t');
        return;
      case Word::Character:
        emitCharacter(entry.character);
        return;
      case Word::Unicode:
        unicode(param);
        return;
      case Word::UnicodeSkip:
        s.unicode_skip = std::clamp(param, 0, 64);
        return;
      case Word::Bold:
        setFormat(&CharFormat::bold, on);
        return;
      case Word::Italic:
        setFormat(&CharFormat::italic, on);
        return;
      case Word::Underline:
        setFormat(&CharFormat::underline, on);
        return;
      case Word::UnderlineNone:
        setFormat(&CharFormat::underline, false);
        return;
      case Word::Strike:
        setFormat(&CharFormat::strike, on);
        return;
      case Word::ForeColor:
        flushText();
        s.format.color = has_param ? param : -1;
        return;
      case Word::Plain:
        flushText();
        s.format = CharFormat{};
        s.font = default_font_;
        return;
      case Word::Ansi:
        setDocumentCodePage(1252);
        return;
      case Word::Mac:
        setDocumentCodePage(10000);
        return;
      case Word::Pc:
        setDocumentCodePage(437);
        return;
      case Word::Pca:
        setDocumentCodePage(850);
        return;
      case Word::AnsiCodePage:
        if (has_param && param > 0) setDocumentCodePage(param);
        return;
      case Word::Font:
        font(param);
        return;
      case Word::DefaultFont:
        default_font_ = param;
        if (stack_.size() <= 2) s.font = param;
        return;
      case Word::FontCharset:
        if (s.destination == Destination::FontTable && defining_font_) {
          font_code_pages_[*defining_font_] = codePageOfCharset(param);
        }
        return;
      case Word::Red:
        color_.red = static_cast<std::uint8_t>(std::clamp(param, 0, 255));
        color_.automatic = false;
        return;
      case Word::Green:
        color_.green = static_cast<std::uint8_t>(std::clamp(param, 0, 255));
        color_.automatic = false;
        return;
      case Word::Blue:
        color_.blue = static_cast<std::uint8_t>(std::clamp(param, 0, 255));
        color_.automatic = false;
        return;
      case Word::Binary:
        return;
    }
  }

  void setFormat(bool CharFormat::*member, bool on) {
    flushText();
    state().format.*member = on;
  }

  void font(int number) {
    GroupState& s = state();
    if (s.destination == Destination::FontTable) {
      defining_font_ = number;
      return;
    }
    flushText();
    s.font = number;
  }

  void setDocumentCodePage(int code_page) {
    flushText();
    document_code_page_ = code_page;
  }

  void paragraph() {
    if (state().destination != Destination::Text) return;
    flushText();
    writer_.paragraphBreak();
  }

  void unicode(int value) {
    const int skip = state().unicode_skip;
    if (state().destination == Destination::Text) {
      flushPendingBytes();
      char32_t unit = static_cast<char32_t>(static_cast<std::uint16_t>(value));
      if (unit >= 0xDC00 && unit <= 0xDFFF && high_surrogate_) {
        unit = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00);
        high_surrogate_ = 0;
      }
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        flushSurrogate();
        high_surrogate_ = unit;
      } else {
        flushSurrogate();
        common::utf8::append(decoded_, unit);
      }
    }
    fallback_left_ = skip;
  }

  void emitCharacter(char32_t character) {
    if (state().destination != Destination::Text) return;
    flushPendingBytes();
    flushSurrogate();
    common::utf8::append(decoded_, character);
  }

  void pushColor() {
    colors_.push_back(color_);
    color_ = Color{};
  }

  void endColorTable() { color_ = Color{}; }

  int codePageInForce() {
    const int font = state().font;
    if (font >= 0) {
      const auto it = font_code_pages_.find(font);
      if (it != font_code_pages_.end() && it->second != 0) return it->second;
    }
    return document_code_page_;
  }

  CodePageDecoder& decoder(int code_page) {
    auto it = decoders_.find(code_page);
    if (it == decoders_.end()) {
      it = decoders_.emplace(code_page, std::make_unique<CodePageDecoder>(code_page)).first;
    }
    return *it->second;
  }

  void flushPendingBytes() {
    if (pending_.empty()) return;
    flushSurrogate();
    decoder(codePageInForce()).decode(pending_, decoded_);
    pending_.clear();
  }

  // A high surrogate with no low one after it.
  void flushSurrogate() {
    if (high_surrogate_ == 0) return;
    common::utf8::append(decoded_, kReplacement);
    high_surrogate_ = 0;
  }

  // Writes what was collected under the current formatting; called before anything changes it.
  void flushText() {
    flushPendingBytes();
    flushSurrogate();
    if (decoded_.empty()) return;
    writer_.text(decoded_, state().format, colors_);
    decoded_.clear();
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  bool finished_ = false;
  std::vector<GroupState> stack_;
  std::size_t excess_depth_ = 0;
  int fallback_left_ = 0;
  char32_t high_surrogate_ = 0;

  int document_code_page_ = kDefaultCodePage;
  int default_font_ = -1;
  std::optional<int> defining_font_;
  std::map<int, int> font_code_pages_;
  std::map<int, std::unique_ptr<CodePageDecoder>> decoders_;

  std::vector<Color> colors_;
  Color color_;

  std::string pending_;  // code-page bytes not yet decoded
  std::string decoded_;  // UTF-8 text not yet written
  HtmlWriter writer_;
};

bool startsAsRtf(std::string_view rtf) {
  std::size_t i = 0;
  while (i < rtf.size() && (rtf[i] == ' ' || rtf[i] == '\t' || rtf[i] == '\r' || rtf[i] == '\n')) {
    ++i;
  }
  return rtf.substr(i, 5) == "{\\rtf";
}

}  // namespace

std::optional<std::string> convertRtfToHtml(std::string_view rtf) {
  if (!startsAsRtf(rtf)) return std::nullopt;
  const std::size_t start = rtf.find('{');
  return RtfReader(rtf.substr(start)).run();
}

}  // namespace quillpick
