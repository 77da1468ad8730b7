// What the host window and its status line both need of Win32: sizes at the
// window's DPI, their fonts, and their window classes.
#pragma once

#include <windows.h>

namespace brenwick {

// `pixels` at 96 DPI, at `dpi`.
int ScaleForDpi(int pixels, UINT dpi);

// The window's DPI; 96 where the system gives none.
UINT DpiOf(HWND window);

// The font `face` at the window look's font height for `dpi`.
HFONT MakeFont(const char* face, UINT dpi, DWORD pitchAndFamily);

// Registers the window class `name` unless this instance has it already.
// `background` and `icon` may be null: no class brush (the window paints all
// of itself), the system's icon.
void RegisterClassOnce(HINSTANCE instance, const wchar_t* name, WNDPROC proc, HBRUSH background, HICON icon);

}  // namespace brenwick
