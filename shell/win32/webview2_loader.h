// WebView2Loader.dll, loaded at run time from the program's folder. Linking
// its import library instead would keep the program from starting at all
// when the file is missing; loaded this way, the window opens and says what
// is wrong.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/win32/browser_failure.h"
#include <windows.h>
#include <WebView2.h>

namespace brenwick {

inline constexpr const wchar_t* kLoaderFileName = L"WebView2Loader.dll";

// Starts creating a WebView2 environment whose browser keeps its data in
// `dataFolder`. `done` is called on this thread once the environment is ready
// or has failed. A failure known at once is returned instead, and `done` is
// then never called.
using TEnvironmentFactory = std::function<std::optional<TBrowserFailure>(
    const std::wstring& dataFolder, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done)>;

// The program's factory: loads `folder` + WebView2Loader.dll on first use (by
// its full path, so no other folder is searched) and calls its
// CreateCoreWebView2EnvironmentWithOptions. The library stays loaded.
TEnvironmentFactory LoaderEnvironmentFactory(std::wstring folder);

}  // namespace brenwick
