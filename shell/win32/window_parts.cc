/*
 * Win32 helpers shared by the host window and its status line: they scale sizes to a window's DPI,
 * create fonts at that scale, and register window classes only once.
 */
#include "shell/win32/window_parts.h"

#include "shell/window_look.h"
#include "text/wide.h"

namespace brenwick {

// MulDiv rounds the result, so 28 at 144 DPI gives 42 and 12 at 120 DPI gives 15.
int ScaleForDpi(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

UINT DpiOf(HWND window) {
  const UINT dpi = GetDpiForWindow(window);
  // When GetDpiForWindow gives 0, falling back to 96 makes ScaleForDpi leave sizes unchanged.
  return dpi ? dpi : 96;
}

HFONT MakeFont(const char* face, UINT dpi, DWORD pitchAndFamily) {
  // A negative height asks for the character height rather than the cell height, so 96 DPI gives
  // -12.
  return CreateFontW(-ScaleForDpi(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, pitchAndFamily, ToWide(face).c_str());
}

void RegisterClassOnce(HINSTANCE instance, const wchar_t* name, WNDPROC proc, HBRUSH background, HICON icon) {
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof existing;
  // If the class already exists, the first registration and its proc are kept.
  if (GetClassInfoExW(instance, name, &existing)) return;
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = proc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hIcon = icon;
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  RegisterClassExW(&windowClass);
}

}  // namespace brenwick
