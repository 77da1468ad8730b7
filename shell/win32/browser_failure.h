// Why the browser could not be created or the page cannot be opened, and what
// the window tells the user then: a plain message in the page area that names
// the cause and the remedy, and a short status text.
#pragma once

#include <windows.h>

#include <string>

namespace brenwick {

enum class TBrowserFault {
  LoaderMissing,       // WebView2Loader.dll is not in the program's folder
  LoaderUnusable,      // it is there but cannot be loaded or lacks its entry point
  RuntimeMissing,      // no WebView2 runtime is installed
  DataFolderUnusable,  // the browser cannot write its data folder
  CreationFailed,      // any other failing result
  PageUnaddressable,   // the browser opens the page's address as another file
};

struct TBrowserFailure {
  TBrowserFault Fault = TBrowserFault::CreationFailed;
  HRESULT Code = E_FAIL;  // the failing result, a system error as HRESULT_FROM_WIN32
};

struct TBrowserFailureText {
  std::string Page;    // UTF-8, paragraphs separated by an empty line
  std::string Status;  // begins with two blanks, like every status text
};

// What a failing result of creating the environment or the controller means.
TBrowserFailure ClassifyCreationFailure(HRESULT code);

TBrowserFailureText DescribeBrowserFailure(const TBrowserFailure& failure);

// What the window says when the page next to the program has no file address
// the browser can open (FileAddress gives none for `pagePath`, UTF-8, or the
// browser opens that address as another file): which folder the program lies
// in and why the page cannot be opened from there.
TBrowserFailureText DescribeUnaddressablePage(const std::string& pagePath);

}  // namespace brenwick
