#include "shell/win32/host_window.h"

#include <algorithm>

#include "shell/win32/ui_queue_waker.h"
#include "shell/win32/window_parts.h"
#include "shell/window_look.h"
#include "text/wide.h"

namespace brenwick {

namespace {

constexpr const wchar_t* kClassName = L"SkelmarHostWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = 0;
// The page message: light text with a margin, on the black page area.
constexpr COLORREF kMessageColour = RGB(0xE0, 0xE0, 0xE0);
constexpr int kMessageMargin = 24;

}  // namespace

THostWindow::THostWindow(HINSTANCE instance, TUiQueue& queue, TWebView2BrowserControl::TSeams seams) : FQueue(queue) {
  RegisterClassOnce(instance, kClassName, WindowProc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)),
                    LoadIconW(nullptr, IDI_APPLICATION));
  FWindow = CreateWindowExW(kExStyle, kClassName, ToWide(kWindowCaption).c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
  if (!FWindow) {
    FCreationError = GetLastError();
    return;
  }
  FStatusLine = std::make_unique<TWin32StatusLine>(FWindow);
  FBrowser = std::make_unique<TWebView2BrowserControl>(FWindow, FQueue, std::move(seams));
  ApplyDpi(DpiOf(FWindow));
  PlaceCentred();
  WakeUiQueueThrough(FQueue, FWindow);
}

THostWindow::~THostWindow() {
  FBrowser.reset();
  FStatusLine.reset();
  if (FWindow) {
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    DestroyWindow(FWindow);
  }
  if (FFont) DeleteObject(FFont);
}

void THostWindow::ShowPageMessage(const std::string& text) {
  FPageMessage = ToWide(text);
  const RECT page = PageArea();
  InvalidateRect(FWindow, &page, TRUE);
}

RECT THostWindow::PageArea() const {
  RECT client;
  GetClientRect(FWindow, &client);
  client.bottom = std::max(client.top, client.bottom - TWin32StatusLine::Height(FDpi));
  return client;
}

void THostWindow::Show(int showCommand) {
  ShowWindow(FWindow, showCommand);
  UpdateWindow(FWindow);
}

void THostWindow::PlaceCentred() {
  // The client area is 900 by 560 at 96 DPI, more on a denser monitor; the
  // whole window is centred in the monitor's work area.
  RECT frame = {0, 0, ScaleForDpi(kClientWidth, FDpi), ScaleForDpi(kClientHeight, FDpi)};
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, FDpi);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(FWindow, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  const int x = std::max(work.left, work.left + (work.right - work.left - width) / 2);
  const int y = std::max(work.top, work.top + (work.bottom - work.top - height) / 2);
  SetWindowPos(FWindow, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void THostWindow::ApplyDpi(UINT dpi) {
  FDpi = dpi;
  HFONT font = MakeFont(kWindowFont, dpi, DEFAULT_PITCH | FF_SWISS);
  if (font) {
    if (FFont) DeleteObject(FFont);
    FFont = font;
  }
  if (FStatusLine) FStatusLine->SetDpi(dpi);
  Layout();
}

void THostWindow::Layout() {
  if (!FStatusLine || !FBrowser) return;
  RECT client;
  GetClientRect(FWindow, &client);
  const RECT page = PageArea();
  MoveWindow(FStatusLine->Handle(), 0, page.bottom, client.right, client.bottom - page.bottom, TRUE);
  FBrowser->SetBounds(page);
  if (!FPageMessage.empty()) InvalidateRect(FWindow, &page, TRUE);
}

void THostWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(FWindow, &paint);
  if (!FPageMessage.empty()) {
    RECT area = PageArea();
    InflateRect(&area, -ScaleForDpi(kMessageMargin, FDpi), -ScaleForDpi(kMessageMargin, FDpi));
    HGDIOBJ oldFont = SelectObject(dc, FFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kMessageColour);
    DrawTextW(dc, FPageMessage.c_str(), static_cast<int>(FPageMessage.size()), &area,
              DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, oldFont);
  }
  EndPaint(FWindow, &paint);
}

void THostWindow::Close() {
  if (FOnClose) FOnClose();
  FBrowser->Close();
  // The loop ends and the process with it, which takes the window along.
  // The window is not destroyed first: that gains nothing, and under Wine
  // without a window manager unmapping it waits two seconds for one.
  PostQuitMessage(0);
}

LRESULT THostWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (RunUiQueueOnWake(FQueue, message)) return 0;
  switch (message) {
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      const UINT dpi = DpiOf(FWindow);
      limits->ptMinTrackSize = {ScaleForDpi(kMinWindowWidth, dpi), ScaleForDpi(kMinWindowHeight, dpi)};
      return 0;
    }
    case WM_DPICHANGED: {
      ApplyDpi(HIWORD(wParam));
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(FWindow, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      FBrowser->SetVisible(wParam != SIZE_MINIMIZED);
      Layout();
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      FBrowser->ParentMoved();
      break;
    case WM_SETFOCUS:
      // The one place the page gets the keyboard focus from the window: on
      // each activation (DefWindowProc's WM_ACTIVATE gives the focus to the
      // window, not minimised) and whenever anything else gives it to the
      // window. Without a browser the window keeps it.
      FBrowser->TakeFocus();
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(FWindow, message, wParam, lParam);
}

LRESULT CALLBACK THostWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* self = static_cast<THostWindow*>(create->lpCreateParams);
    self->FWindow = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<THostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages sent while the window is being made, before its parts exist,
  // take the default path; WM_GETMINMAXINFO needs nothing but the window.
  if (!self || (message != WM_GETMINMAXINFO && (!self->FBrowser || !self->FStatusLine))) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Handle(message, wParam, lParam);
}

}  // namespace brenwick
