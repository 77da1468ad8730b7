#include "shell/win32/message_error_box.h"

#include "shell/window_look.h"
#include "text/wide.h"

namespace brenwick {

void TMessageErrorBox::ShowError(const std::string& AMessage) {
  const std::wstring text = ToWide(AMessage);
  OutputDebugStringW((L"skelmar-ide: a completion failed: " + text + L"\n").c_str());
  // An owner that is gone (the window closed meanwhile) leaves the box
  // without one rather than without a box.
  const HWND owner = IsWindow(FOwner) ? FOwner : nullptr;
  MessageBoxW(owner, text.c_str(), ToWide(kWindowCaption).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace brenwick
