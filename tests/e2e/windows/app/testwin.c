/* A small Win32 program the Windows end-to-end tests drive under Wine. It is what the tests
 * type into and select in, and how they look at the clipboard from the Windows side:
 *
 *   testwin keepalive
 *       a hidden process that keeps the Wine session (and its clipboard) alive for a run
 *   testwin window KIND OUT [TEXT SEL_START SEL_END]
 *       a window with one focused control of KIND: "edit" (EDIT), "richedit" (RICHEDIT50W), or
 *       a window of its own that is no edit control and copies its selection on Control+C, as
 *       many applications do: "custom" copies the text of TEXT, "custom-html" that text and
 *       "HTML Format" with it in bold, "custom-rtf" the text "plain" and TEXT's bytes as
 *       "Rich Text Format", "custom-files" TEXT's lines as files (CF_HDROP). Edit controls start
 *       with the UTF-8 text of TEXT and that range selected. The control's text goes to OUT
 *       (UTF-8) at start and after every change; OUT.ready is created once it has the focus.
 *   testwin hang KIND OUT [...]
 *       the same window, which stops handling its messages once it has the focus
 *   testwin crash
 *       a process that dies of an access violation (with Wine's debugger off it ends at once)
 *   testwin formats OUT
 *       writes the clipboard's formats to OUT, one per line: the name, and for formats whose
 *       data is a 4-byte value, "=" and that value.
 *   testwin copy FORMAT FILE [FORMAT FILE ...]
 *       makes the clipboard hold each FILE's bytes as FORMAT ("#N" for the format numbered N,
 *       else a name to register), in that order, as a program's copy does, and exits.
 *   testwin dump DIR
 *       writes the clipboard's formats to DIR/formats, one name per line as "formats" names
 *       them, and the bytes of format number I (from 0) to DIR/I; a format whose data is a
 *       system object rather than memory gets no file.
 *
 * A classic EDIT ignores Control+A (only the comctl32 6 one selects all), so this program
 * selects all on Control+A itself, as applications with such controls do. */
#define WIN32_LEAN_AND_MEAN
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#include <richedit.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static HWND control;
static const wchar_t* out_path;
static const wchar_t* custom_kind = L"custom";
static const wchar_t* custom_selection = L"";
static const char* custom_bytes = "";
static int custom_length = 0;

static wchar_t* widen(const char* utf8, int length) {
  int units = MultiByteToWideChar(CP_UTF8, 0, utf8, length, NULL, 0);
  wchar_t* wide = calloc((size_t)units + 1, sizeof(wchar_t));
  MultiByteToWideChar(CP_UTF8, 0, utf8, length, wide, units);
  return wide;
}

static char* narrow(const wchar_t* wide, int* length) {
  *length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL);
  char* utf8 = calloc((size_t)*length + 1, 1);
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, *length, NULL, NULL);
  *length = (int)strlen(utf8);
  return utf8;
}

static void write_file(const wchar_t* path, const char* bytes, int length) {
  /* Written whole under another name and moved into place, so a reader never sees half. */
  wchar_t partial[MAX_PATH * 2];
  swprintf(partial, MAX_PATH * 2, L"%ls.partial", path);
  FILE* file = _wfopen(partial, L"wb");
  if (file == NULL) return;
  fwrite(bytes, 1, (size_t)length, file);
  fclose(file);
  MoveFileExW(partial, path, MOVEFILE_REPLACE_EXISTING);
}

static char* read_file(const wchar_t* path, int* length) {
  FILE* file = _wfopen(path, L"rb");
  if (file == NULL) return NULL;
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  char* bytes = calloc((size_t)size + 1, 1);
  *length = (int)fread(bytes, 1, (size_t)size, file);
  fclose(file);
  return bytes;
}

static void report_text(void) {
  int units = GetWindowTextLengthW(control);
  wchar_t* text = calloc((size_t)units + 1, sizeof(wchar_t));
  GetWindowTextW(control, text, units + 1);
  int length = 0;
  char* utf8 = narrow(text, &length);
  write_file(out_path, utf8, length);
  free(utf8);
  free(text);
}

static void put_block(UINT format, const void* data, size_t bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  memcpy(GlobalLock(block), data, bytes);
  GlobalUnlock(block);
  if (SetClipboardData(format, block) == NULL) GlobalFree(block);
}

static void put_text(const wchar_t* text) {
  put_block(CF_UNICODETEXT, text, (wcslen(text) + 1) * sizeof(wchar_t));
}

/* "HTML Format" as its published description lays it out, offsets counted here. */
static void put_html(void) {
  int length = 0;
  char* fragment = narrow(custom_selection, &length);
  const char* before = "<html><body><!--StartFragment--><b>";
  const char* after = "</b><!--EndFragment--></body></html>";
  char header[256];
  const int header_length =
      snprintf(header, sizeof header,
               "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\n"
               "EndFragment:%010d\r\n",
               0, 0, 0, 0);
  const int start_html = header_length;
  const int start_fragment = start_html + 32; /* after <html><body><!--StartFragment--> */
  const int end_fragment = start_html + (int)strlen(before) + length + 4; /* </b> */
  const int end_html = start_html + (int)strlen(before) + length + (int)strlen(after);
  snprintf(header, sizeof header,
           "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\n"
           "EndFragment:%010d\r\n",
           start_html, end_html, start_fragment, end_fragment);
  size_t total = (size_t)end_html + 1;
  char* html = calloc(total, 1);
  snprintf(html, total, "%s%s%s%s", header, before, fragment, after);
  put_block(RegisterClipboardFormatW(L"HTML Format"), html, total);
  free(html);
  free(fragment);
}

static void put_files(void) {
  /* DROPFILES, then the paths (one per line of the text), each ended by a NUL, and one more. */
  size_t units = wcslen(custom_selection) + 2;
  size_t bytes = sizeof(DROPFILES) + units * sizeof(wchar_t);
  char* block = calloc(bytes, 1);
  DROPFILES* header = (DROPFILES*)block;
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  wchar_t* list = (wchar_t*)(block + sizeof(DROPFILES));
  wcscpy(list, custom_selection);
  for (wchar_t* c = list; *c != 0; ++c) {
    if (*c == L'\n') *c = 0;
  }
  put_block(CF_HDROP, block, bytes);
  free(block);
}

static void copy_custom_selection(HWND window) {
  if (!OpenClipboard(window)) return;
  EmptyClipboard();
  if (wcscmp(custom_kind, L"custom-files") == 0) {
    put_files();
  } else if (wcscmp(custom_kind, L"custom-rtf") == 0) {
    put_text(L"plain");
    put_block(RegisterClipboardFormatW(L"Rich Text Format"), custom_bytes,
              (size_t)custom_length + 1);
  } else {
    put_text(custom_selection);
    if (wcscmp(custom_kind, L"custom-html") == 0) put_html();
  }
  CloseClipboard();
}

static LRESULT CALLBACK custom_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_KEYDOWN && wparam == 'C' && (GetKeyState(VK_CONTROL) & 0x8000)) {
    copy_custom_selection(window);
    return 0;
  }
  if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  return DefWindowProcW(window, message, wparam, lparam);
}

static LRESULT CALLBACK frame_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == EN_CHANGE) report_text();
      return 0;
    case WM_SIZE:
      if (control != NULL) MoveWindow(control, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (control != NULL) SetFocus(control);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

static int keep_alive(void) {
  MSG message;
  while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

static HWND make_control(HWND frame, const wchar_t* kind) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;
  if (wcscmp(kind, L"richedit") == 0) {
    LoadLibraryW(L"msftedit.dll");
    HWND edit =
        CreateWindowExW(0, MSFTEDIT_CLASS, L"", style, 0, 0, 100, 100, frame, (HMENU)1, NULL, NULL);
    SendMessageW(edit, EM_SETEVENTMASK, 0, ENM_CHANGE);
    return edit;
  }
  if (wcsncmp(kind, L"custom", 6) == 0) {
    custom_kind = kind;
    WNDCLASSW custom = {0};
    custom.lpfnWndProc = custom_procedure;
    custom.lpszClassName = L"E2eCustomView";
    RegisterClassW(&custom);
    return CreateWindowExW(0, L"E2eCustomView", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, frame,
                           (HMENU)1, NULL, NULL);
  }
  return CreateWindowExW(0, L"EDIT", L"", style, 0, 0, 100, 100, frame, (HMENU)1, NULL, NULL);
}

static int show_window(int argc, wchar_t** argv, int hang) {
  const wchar_t* kind = argv[2];
  out_path = argv[3];
  WNDCLASSW frame_class = {0};
  frame_class.lpfnWndProc = frame_procedure;
  frame_class.lpszClassName = L"E2eTestWindow";
  frame_class.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  RegisterClassW(&frame_class);
  HWND frame = CreateWindowExW(0, L"E2eTestWindow", L"e2e testwin", WS_OVERLAPPEDWINDOW, 10, 10,
                               600, 400, NULL, NULL, NULL, NULL);
  control = make_control(frame, kind);
  if (argc >= 7) {
    int length = 0;
    char* utf8 = read_file(argv[4], &length);
    wchar_t* text = utf8 != NULL ? widen(utf8, length) : NULL;
    if (text != NULL) {
      if (wcsncmp(kind, L"custom", 6) == 0) {
        custom_selection = text;
        custom_bytes = utf8;
        custom_length = length;
        utf8 = NULL;
      } else {
        SetWindowTextW(control, text);
        SendMessageW(control, EM_SETSEL, (WPARAM)_wtoi(argv[5]), (LPARAM)_wtoi(argv[6]));
      }
    }
    free(utf8);
  }
  ShowWindow(frame, SW_SHOW);
  SetForegroundWindow(frame);
  SetFocus(control);
  report_text();
  int ready = 0;
  MSG message;
  for (;;) {
    if (!ready && GetFocus() == control) {
      wchar_t ready_path[MAX_PATH * 2];
      swprintf(ready_path, MAX_PATH * 2, L"%ls.ready", out_path);
      write_file(ready_path, "", 0);
      ready = 1;
      if (hang) Sleep(INFINITE);
    }
    if (MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT) == WAIT_TIMEOUT) continue;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return 0;
      if (message.message == WM_KEYDOWN && message.wParam == 'A' &&
          (GetKeyState(VK_CONTROL) & 0x8000) && message.hwnd == control) {
        SendMessageW(control, EM_SETSEL, 0, -1);
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

/* The format's registered name, else "#" and its number, as UTF-8 at `out`; its length. */
static int append_format_name(char* out, size_t room, UINT format) {
  wchar_t name[256] = L"";
  if (GetClipboardFormatNameW(format, name, 256) <= 0) swprintf(name, 256, L"#%u", format);
  int name_length = 0;
  char* utf8 = narrow(name, &name_length);
  const int length = snprintf(out, room, "%s", utf8);
  free(utf8);
  return length;
}

static int list_formats(const wchar_t* out) {
  char list[65536];
  int length = 0;
  if (!OpenClipboard(NULL)) return 1;
  for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
    length += append_format_name(list + length, sizeof list - (size_t)length, format);
    HANDLE data = format >= 0xC000 ? GetClipboardData(format) : NULL;
    if (data != NULL && GlobalSize(data) == 4) {
      const DWORD* value = GlobalLock(data);
      length +=
          snprintf(list + length, sizeof list - (size_t)length, "=%lu", (unsigned long)*value);
      GlobalUnlock(data);
    }
    length += snprintf(list + length, sizeof list - (size_t)length, "\n");
  }
  CloseClipboard();
  write_file(out, list, length);
  return 0;
}

static UINT format_named(const wchar_t* name) {
  return name[0] == L'#' ? (UINT)_wtoi(name + 1) : RegisterClipboardFormatW(name);
}

static int copy_files(int count, wchar_t** pairs) {
  if (!OpenClipboard(NULL)) return 1;
  EmptyClipboard();
  for (int i = 0; i + 1 < count; i += 2) {
    int length = 0;
    char* bytes = read_file(pairs[i + 1], &length);
    if (bytes == NULL) return 1;
    put_block(format_named(pairs[i]), bytes, (size_t)length);
    free(bytes);
  }
  CloseClipboard();
  return 0;
}

/* Data that is a handle to a bitmap, palette or metafile, or an owner's private handle. */
static int is_handle_format(UINT format) {
  return format == CF_BITMAP || format == CF_METAFILEPICT || format == CF_PALETTE ||
         format == CF_ENHMETAFILE ||
         (format >= CF_OWNERDISPLAY && format <= CF_DSPENHMETAFILE && format != CF_DSPTEXT) ||
         (format >= CF_PRIVATEFIRST && format <= CF_GDIOBJLAST);
}

static int dump_clipboard(const wchar_t* dir) {
  if (!OpenClipboard(NULL)) return 1;
  char list[65536];
  int length = 0, index = 0;
  for (UINT format = EnumClipboardFormats(0); format != 0;
       format = EnumClipboardFormats(format), ++index) {
    length += append_format_name(list + length, sizeof list - (size_t)length, format);
    length += snprintf(list + length, sizeof list - (size_t)length, "\n");
    HANDLE data = is_handle_format(format) ? NULL : GetClipboardData(format);
    const char* bytes = data != NULL ? GlobalLock(data) : NULL;
    if (bytes == NULL) continue;
    wchar_t path[MAX_PATH * 2];
    swprintf(path, MAX_PATH * 2, L"%ls\\%d", dir, index);
    write_file(path, bytes, (int)GlobalSize(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  wchar_t path[MAX_PATH * 2];
  swprintf(path, MAX_PATH * 2, L"%ls\\formats", dir);
  write_file(path, list, length);
  return 0;
}

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 && wcscmp(argv[1], L"keepalive") == 0) return keep_alive();
  if (argc >= 4 && wcscmp(argv[1], L"window") == 0) return show_window(argc, argv, 0);
  if (argc >= 4 && wcscmp(argv[1], L"hang") == 0) return show_window(argc, argv, 1);
  if (argc >= 2 && wcscmp(argv[1], L"crash") == 0) {
    volatile int* nowhere = NULL;
    return *nowhere;
  }
  if (argc >= 3 && wcscmp(argv[1], L"formats") == 0) return list_formats(argv[2]);
  if (argc >= 4 && wcscmp(argv[1], L"copy") == 0) return copy_files(argc - 2, argv + 2);
  if (argc >= 3 && wcscmp(argv[1], L"dump") == 0) return dump_clipboard(argv[2]);
  fwprintf(stderr,
           L"usage: testwin keepalive | window|hang KIND OUT [TEXT START END] | "
           L"formats OUT | copy FORMAT FILE... | dump DIR | crash\n");
  return 2;
}
