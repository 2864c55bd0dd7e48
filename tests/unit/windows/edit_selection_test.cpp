#include "quillpick/platform/windows/edit_selection.h"

#include <gtest/gtest.h>

namespace {

using namespace quillpick::windows;

struct SelectionCase {
  std::string name;
  std::u16string text;
  std::uint32_t start, end;
  bool paragraph_end_once;
  std::optional<std::u16string> selected;
};

class SelectedText : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectedText, IsCutAtTheControlsOwnPositions) {
  const SelectionCase& c = GetParam();
  EXPECT_EQ(selected_text(c.text, c.start, c.end, c.paragraph_end_once), c.selected);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, SelectedText,
    testing::Values(
        SelectionCase{"EditCountsCrLfAsTwo", u"ab\r\ncd", 1, 5, false, u"b\r\nc"},
        SelectionCase{"RichEditCountsItOnce", u"ab\r\ncd", 1, 4, true, u"b\r\nc"},
        SelectionCase{"RichEditAcrossTwoEnds", u"one\r\ntwo\r\nthree", 2, 9, true,
                      u"e\r\ntwo\r\nt"},
        SelectionCase{"BoundsBackwards", u"hello", 4, 1, false, u"ell"},
        SelectionCase{"Empty", u"hello", 2, 2, false, u""},
        // select-all in a RichEdit ends after the paragraph end it keeps past the last line
        SelectionCase{"SelectAllPastTheEnd", u"ab\r\ncd", 0, 6, true, u"ab\r\ncd"},
        SelectionCase{"EditPastTheEnd", u"ab", 0, 9, false, u"ab"},
        SelectionCase{"StartPastTheEnd", u"ab", 5, 6, false, std::nullopt},
        SelectionCase{"RichEditStartPastTheEnd", u"ab\r\n", 4, 6, true, std::nullopt},
        // a surrogate pair is two positions in both, as in the controls
        SelectionCase{"SurrogatePair", u"a\xD83D\xDE00z", 1, 3, false, u"\xD83D\xDE00"}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

TEST(EditControlClasses, RichEditFromVersionTwoCountsParagraphEndsOnce) {
  for (const char* name : {"RichEdit20W", "RichEdit20A", "RICHEDIT50W", "RICHEDIT60W"}) {
    EXPECT_TRUE(counts_paragraph_end_once(name)) << name;
    EXPECT_TRUE(is_edit_control_class(name)) << name;
  }
  for (const char* name : {"RICHEDIT", "Edit", "EDIT"}) {
    EXPECT_FALSE(counts_paragraph_end_once(name)) << name;
    EXPECT_TRUE(is_edit_control_class(name)) << name;
  }
  for (const char* name : {"Chrome_WidgetWin_1", "Scintilla", ""}) {
    EXPECT_FALSE(is_edit_control_class(name)) << name;
  }
}

}  // namespace
