/*
 * Draws the status line as a child window that paints its own background and one line of text in a
 * font sized for the DPI. The constructor registers the class and creates the window with this
 * object as its create parameter, so WindowProc can store the pointer in GWLP_USERDATA on
 * WM_NCCREATE and send WM_PAINT to Paint. SetText converts UTF-8 to wide text, keeps it, sets it
 * as the window text and invalidates the line. The destructor clears the stored pointer, so later
 * messages go to DefWindowProcW.
 */
#include "shell/win32/status_line.h"

#include <utility>

#include "shell/status_readout.h"
#include "shell/win32/window_parts.h"
#include "shell/window_look.h"
#include "text/wide.h"

namespace brenwick {

namespace {

constexpr const wchar_t* kClassName = L"SkelmarStatusLine";

// Splits a 0xRRGGBB value into the channels RGB() takes: 0x4080C0 gives red 0x40, green 0x80 and
// blue 0xC0.
COLORREF Rgb(unsigned rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

TWin32StatusLine::TWin32StatusLine(HWND parent) {
  // The module instance comes from the parent, so the caller does not pass one in.
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
  // No class brush: the line paints its own background, whole, in WM_PAINT.
  RegisterClassOnce(instance, kClassName, WindowProc, nullptr, nullptr);
  FWindow = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                            instance, this);
  SetDpi(DpiOf(parent));
  Show(L"  ready");
}

TWin32StatusLine::~TWin32StatusLine() {
  if (FWindow) SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
  if (FFont) DeleteObject(FFont);
}

int TWin32StatusLine::Height(UINT dpi) { return ScaleForDpi(kStatusLineHeight, dpi); }

void TWin32StatusLine::SetDpi(UINT dpi) {
  HFONT font = MakeFont(kStatusFont, dpi, FIXED_PITCH | FF_MODERN);
  // When no font could be made, the old font stays and nothing is repainted.
  if (!font) return;
  if (FFont) DeleteObject(FFont);
  FFont = font;
  InvalidateRect(FWindow, nullptr, FALSE);
}

void TWin32StatusLine::SetText(const std::string& text) {
  Show(ToWide(text));
  TStatusReadout::ForProcess(TStatusReadout::kVariable).Append(text);  // test-only
}

void TWin32StatusLine::Show(std::wstring text) {
  FText = std::move(text);
  // Also the window's own text, where screen readers look for it.
  SetWindowTextW(FWindow, FText.c_str());
  InvalidateRect(FWindow, nullptr, FALSE);
}

void TWin32StatusLine::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(FWindow, &paint);
  RECT area;
  GetClientRect(FWindow, &area);
  HBRUSH background = CreateSolidBrush(Rgb(kStatusBackground));
  FillRect(dc, &area, background);
  DeleteObject(background);
  HGDIOBJ oldFont = SelectObject(dc, FFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Rgb(kStatusText));
  // One line from the left, centred in height, cut off where the line ends.
  DrawTextW(dc, FText.c_str(), static_cast<int>(FText.size()), &area,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, oldFont);
  EndPaint(FWindow, &paint);
}

LRESULT CALLBACK TWin32StatusLine::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Null for messages that come before WM_NCCREATE, and after the destructor cleared it. WM_PAINT
  // then goes to DefWindowProcW.
  auto* self = reinterpret_cast<TWin32StatusLine*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole line
    case WM_PAINT:
      if (self) {
        self->Paint();
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace brenwick
