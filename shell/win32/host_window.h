// The main window: the browser's page area above the status line, black,
// sized and centred for the monitor's DPI. Closing it ends the message loop
// at once; it waits for nothing.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "operations/ui_queue.h"
#include "shell/win32/status_line.h"
#include "shell/win32/webview2_browser_control.h"

namespace brenwick {

class THostWindow {
 public:
  // Creates the window, hidden, with its status line and browser control;
  // batches queued to `queue` run from this window's messages. When the
  // system cannot make the window, nothing else is made: Handle() is null
  // and CreationError() says why.
  THostWindow(HINSTANCE instance, TUiQueue& queue, TWebView2BrowserControl::TSeams seams = {});
  ~THostWindow();
  THostWindow(const THostWindow&) = delete;
  THostWindow& operator=(const THostWindow&) = delete;

  HWND Handle() const { return FWindow; }
  // The system's error code (GetLastError) of the failed CreateWindowExW;
  // 0 when the window exists.
  DWORD CreationError() const { return FCreationError; }
  TWebView2BrowserControl& Browser() { return *FBrowser; }
  TWin32StatusLine& StatusLine() { return *FStatusLine; }

  // Runs when the user closes the window, just before the message loop is
  // told to end.
  void OnClose(std::function<void()> handler) { FOnClose = std::move(handler); }

  // Shows `text` (UTF-8; an empty line between paragraphs) in the page area,
  // where the page would be.
  void ShowPageMessage(const std::string& text);
  const std::wstring& PageMessage() const { return FPageMessage; }

  // The area above the status line, in client coordinates.
  RECT PageArea() const;

  void Show(int showCommand);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void PlaceCentred();
  void ApplyDpi(UINT dpi);
  void Layout();
  void Paint();
  void Close();

  TUiQueue& FQueue;
  HWND FWindow = nullptr;
  DWORD FCreationError = 0;
  UINT FDpi = 96;
  HFONT FFont = nullptr;
  std::unique_ptr<TWin32StatusLine> FStatusLine;
  std::unique_ptr<TWebView2BrowserControl> FBrowser;
  std::function<void()> FOnClose;
  std::wstring FPageMessage;
};

}  // namespace brenwick
