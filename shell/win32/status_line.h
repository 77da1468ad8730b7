// The status line: a child window along the bottom of the main window, one
// line of lime Consolas on near-black, clipped at the right edge.
#pragma once

#include <windows.h>

#include <string>

#include "view/browser_control.h"

namespace brenwick {

class TWin32StatusLine final : public IStatusLine {
 public:
  // Creates the child window inside `parent`, showing "  ready".
  explicit TWin32StatusLine(HWND parent);
  ~TWin32StatusLine() override;
  TWin32StatusLine(const TWin32StatusLine&) = delete;
  TWin32StatusLine& operator=(const TWin32StatusLine&) = delete;

  HWND Handle() const { return FWindow; }
  // Its height at `dpi` (28 pixels at 96 DPI).
  static int Height(UINT dpi);
  // New font for the monitor's DPI.
  void SetDpi(UINT dpi);

  void SetText(const std::string& text) override;
  const std::wstring& Text() const { return FText; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  void Show(std::wstring text);

  HWND FWindow = nullptr;
  HFONT FFont = nullptr;
  std::wstring FText;
};

}  // namespace brenwick
