#include "quillpick/platform/windows/selection_query.h"

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <chrono>

#include "common/utf8.h"
#include "common/windows/com.h"
#include "common/windows/deadline.h"
#include "quillpick/platform/windows/edit_selection.h"

namespace quillpick::windows {
namespace {

using common::windows::ComPtr;
using Outcome = SelectedTextQuery::Outcome;

// --- UI Automation ----------------------------------------------------------------------------
// mingw-w64's headers do not declare the UI Automation client interfaces, so the few methods
// used here are declared from the published interface definitions (UIAutomationClient.idl):
// every method up to the last one called, in order, the ones not called as placeholders.

constexpr CLSID kClsidCuiAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
constexpr IID kIidIuiAutomation = {
    0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
constexpr IID kIidTextPattern = {
    0x32eba289, 0x3583, 0x42c9, {0x9c, 0x59, 0x3b, 0x6d, 0x9a, 0x1e, 0x9b, 0x6a}};
constexpr int kTextPatternId = 10014;  // UIA_TextPatternId

struct UiaTextRange : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Clone(void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE Compare(void*, BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(int, void*, int, int*) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(int) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAttribute(int, VARIANT, BOOL, void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindText(BSTR, BOOL, BOOL, void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(int, VARIANT*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) = 0;
};

struct UiaTextRangeArray : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetElement(int index, UiaTextRange** element) = 0;
};

struct UiaTextPattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(POINT, void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE RangeFromChild(void*, void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSelection(UiaTextRangeArray** ranges) = 0;
};

struct UiaElement : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirst(int, void*, void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAll(int, void*, void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(int, void*, void*, void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(int, void*, void*, void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(void*, void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(int, VARIANT*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(int, BOOL, VARIANT*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue(int, VARIANT*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx(int, BOOL, VARIANT*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(int pattern, REFIID iid, void** out) = 0;
};

struct UiaAutomation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CompareElements(void*, void*, BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(void*, void*, BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootElement(void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND, void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT, void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(UiaElement** element) = 0;
};

SelectedTextQuery failed(Outcome outcome, HRESULT result) {
  SelectedTextQuery query;
  query.outcome = outcome;
  query.error_code = static_cast<std::int32_t>(result == S_OK ? E_FAIL : result);
  return query;
}

SelectedTextQuery text_query(std::u16string_view text) {
  SelectedTextQuery query;
  query.outcome = Outcome::Text;
  query.text = common::utf8::from_utf16(text);
  return query;
}

// The selection's ranges, joined in order (a control with several selections gives them all).
SelectedTextQuery ranges_text(UiaTextRangeArray& ranges) {
  int count = 0;
  HRESULT result = ranges.get_Length(&count);
  if (FAILED(result)) return failed(Outcome::NoSelectedText, result);
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    ComPtr<UiaTextRange> range;
    result = ranges.GetElement(i, range.out());
    if (FAILED(result) || !range) return failed(Outcome::NoSelectedText, result);
    BSTR part = nullptr;
    result = range->GetText(-1, &part);
    if (FAILED(result)) return failed(Outcome::NoSelectedText, result);
    if (part != nullptr) {
      text.append(reinterpret_cast<const char16_t*>(part), SysStringLen(part));
      SysFreeString(part);
    }
  }
  return text_query(text);
}

// --- Edit controls ----------------------------------------------------------------------------

constexpr UINT kAnswerWaitMs = 500;

std::string class_of(HWND window) {
  wchar_t name[256];
  const int length = GetClassNameW(window, name, 256);
  if (length <= 0) return {};
  return common::utf8::from_utf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(name), length));
}

bool ask(HWND window, UINT message, WPARAM wparam, LPARAM lparam, DWORD_PTR& answer) {
  return SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                             kAnswerWaitMs, &answer) != 0;
}

SelectedTextQuery edit_failure(Outcome outcome, std::int32_t code) {
  SelectedTextQuery query;
  query.outcome = outcome;
  query.error_code = code;
  return query;
}

}  // namespace

SelectedTextQuery ui_automation_selection() {
  // Declared first, so that every reference below is released before COM ends.
  const common::windows::ComScope com;
  ComPtr<UiaAutomation> automation;
  HRESULT result = CoCreateInstance(kClsidCuiAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                    kIidIuiAutomation, automation.out_void());
  if (FAILED(result) || !automation) return failed(Outcome::NoFocusedElement, result);
  ComPtr<UiaElement> focused;
  result = automation->GetFocusedElement(focused.out());
  if (FAILED(result) || !focused) return failed(Outcome::NoFocusedElement, result);
  ComPtr<UiaTextPattern> pattern;
  result = focused->GetCurrentPatternAs(kTextPatternId, kIidTextPattern, pattern.out_void());
  if (FAILED(result) || !pattern) return failed(Outcome::NoSelectedText, result);
  ComPtr<UiaTextRangeArray> ranges;
  result = pattern->GetSelection(ranges.out());
  if (FAILED(result) || !ranges) return failed(Outcome::NoSelectedText, result);
  return ranges_text(*ranges.get());
}

SelectedTextQuery edit_control_selection() {
  HWND foreground = GetForegroundWindow();
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (foreground == nullptr ||
      !GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &info) ||
      info.hwndFocus == nullptr) {
    return edit_failure(Outcome::NoFocusedElement, kEditCodeNoFocusedWindow);
  }
  HWND focused = info.hwndFocus;
  const std::string window_class = class_of(focused);
  if (!is_edit_control_class(window_class)) {
    return edit_failure(Outcome::NoSelectedText, kEditCodeNotAnEditControl);
  }
  // The bounds through pointers (the system carries EM_GETSEL's answers across processes):
  // the packed return value holds only 16 bits of each.
  DWORD start = 0, end = 0;
  DWORD_PTR answer = 0;
  if (!ask(focused, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end),
           answer) ||
      !ask(focused, WM_GETTEXTLENGTH, 0, 0, answer)) {
    return edit_failure(Outcome::NoSelectedText, kEditCodeNoAnswer);
  }
  std::u16string text(static_cast<std::size_t>(answer) + 1, u'\0');
  if (!ask(focused, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), answer)) {
    return edit_failure(Outcome::NoSelectedText, kEditCodeNoAnswer);
  }
  text.resize(static_cast<std::size_t>(answer));
  auto selection = selected_text(text, start, end, counts_paragraph_end_once(window_class));
  if (!selection) return edit_failure(Outcome::NoSelectedText, kEditCodeNoAnswer);
  return text_query(*selection);
}

SelectedTextQuery focused_selection() {
  auto query = common::windows::with_deadline<SelectedTextQuery>(
      [] {
        SelectedTextQuery query = ui_automation_selection();
        if (query.outcome == Outcome::Text) return query;
        SelectedTextQuery edit = edit_control_selection();
        // The edit control's answer wins unless it found no control to ask at all.
        if (edit.outcome != Outcome::NoFocusedElement || query.outcome != Outcome::NoSelectedText) {
          return edit;
        }
        return query;
      },
      std::chrono::milliseconds(1500));
  if (!query) return edit_failure(Outcome::NoFocusedElement, kCodeTimedOut);
  return std::move(*query);
}

}  // namespace quillpick::windows
