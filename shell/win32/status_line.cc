#include "shell/win32/status_line.h"

#include <utility>

#include "shell/window_look.h"
#include "text/wide.h"

namespace brenwick {

namespace {

constexpr const wchar_t* kClassName = L"SkelmarStatusLine";

COLORREF Rgb(unsigned rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

void RegisterClassOnce(HINSTANCE instance, WNDPROC proc) {
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(instance, kClassName, &existing)) return;
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = proc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  // No class brush: the line paints its own background, whole, in WM_PAINT.
  RegisterClassExW(&windowClass);
}

HFONT MakeFont(const char* face, UINT dpi) {
  return CreateFontW(-MulDiv(kFontHeight, static_cast<int>(dpi), 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     FIXED_PITCH | FF_MODERN, ToWide(face).c_str());
}

}  // namespace

TWin32StatusLine::TWin32StatusLine(HWND parent) {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
  RegisterClassOnce(instance, WindowProc);
  FWindow = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                            instance, this);
  SetDpi(GetDpiForWindow(parent));
  Show(L"  ready");
}

TWin32StatusLine::~TWin32StatusLine() {
  if (FWindow) SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
  if (FFont) DeleteObject(FFont);
}

int TWin32StatusLine::Height(UINT dpi) { return MulDiv(kStatusLineHeight, static_cast<int>(dpi), 96); }

void TWin32StatusLine::SetDpi(UINT dpi) {
  if (dpi == 0) dpi = 96;
  HFONT font = MakeFont(kStatusFont, dpi);
  if (!font) return;
  if (FFont) DeleteObject(FFont);
  FFont = font;
  InvalidateRect(FWindow, nullptr, FALSE);
}

void TWin32StatusLine::SetText(const std::string& text) {
  Show(ToWide(text));
  FReadout.Append(text);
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
