/*
 * Checks the browser failure texts table by table. It checks which fault each creation result maps
 * to, and that each fault's page opens with the shared prefix and its cause, then an empty line
 * and a remedy. It also checks that a page path with no usable address is explained by its folder
 * and, for a share, by its server. Each row is compared exactly where a whole text is given, and
 * by prefix or search otherwise.
 */
#include "shell/win32/browser_failure.h"

#include <gtest/gtest.h>
#include <winerror.h>

namespace brenwick {
namespace {

// ERROR_INVALID_STATE, RPC_E_CHANGED_MODE and E_FAIL have no case of their own, so they must fall
// to CreationFailed with the code kept unchanged.
TEST(BrowserFailure, NamesTheCauseFromTheResult) {
  struct Case {
    HRESULT code;
    TBrowserFault fault;
  } cases[] = {
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), TBrowserFault::RuntimeMissing},
      {HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED), TBrowserFault::RuntimeMissing},
      {E_ACCESSDENIED, TBrowserFault::DataFolderUnusable},
      {HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), TBrowserFault::DataFolderUnusable},
      {HRESULT_FROM_WIN32(ERROR_DISK_FULL), TBrowserFault::DataFolderUnusable},
      {HRESULT_FROM_WIN32(ERROR_INVALID_STATE), TBrowserFault::CreationFailed},
      {RPC_E_CHANGED_MODE, TBrowserFault::CreationFailed},
      {E_FAIL, TBrowserFault::CreationFailed},
  };
  for (const auto& c : cases) {
    const TBrowserFailure failure = ClassifyCreationFailure(c.code);
    // With std::hex, a failing row names its code in hex.
    EXPECT_EQ(failure.Fault, c.fault) << std::hex << c.code;
    EXPECT_EQ(failure.Code, c.code);
  }
}

TEST(BrowserFailure, TellsTheCauseAndTheRemedy) {
  // The page text names the cause and then, after an empty line, what to do;
  // the status text is short and begins with two blanks.
  struct Case {
    // When the fault quotes its code, the code shows in the cause: HRESULT_FROM_WIN32 puts a Win32
    // error under 0x8007, so ERROR_BAD_EXE_FORMAT reads 0x800700C1.
    TBrowserFailure failure;
    // The whole cause, compared exactly after the shared prefix.
    const char* cause;
    // Only a leading piece of the remedy, which must occur after the cause.
    const char* remedy;
    // Compared whole, its two leading blanks included.
    const char* status;
  } cases[] = {
      {{TBrowserFault::RuntimeMissing, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
       "the Microsoft Edge WebView2 Runtime is not installed on this computer.",
       "Install the WebView2 Runtime from Microsoft, then start the program again.",
       "  WebView2 runtime not installed"},
      {{TBrowserFault::LoaderMissing, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
       "WebView2Loader.dll is missing from the program's folder.",
       "Unpack the whole skelmar-ide zip again",
       "  WebView2Loader.dll not found next to the app"},
      {{TBrowserFault::LoaderUnusable, HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT)},
       "WebView2Loader.dll in the program's folder cannot be used (error 0x800700C1).",
       "Unpack the whole skelmar-ide zip again",
       "  WebView2Loader.dll cannot be used (0x800700C1)"},
      {{TBrowserFault::DataFolderUnusable, E_ACCESSDENIED},
       "the browser cannot use its data folder, SkelmarIDE in your temporary folder (error 0x80070005).",
       "Make sure that folder can be written",
       "  the browser's data folder cannot be used (0x80070005)"},
      {{TBrowserFault::CreationFailed, E_FAIL},
       "the WebView2 browser could not be created (error 0x80004005).",
       "repair or reinstall the Microsoft Edge WebView2 Runtime",
       "  the browser could not be created (0x80004005)"},
  };
  for (const auto& c : cases) {
    const TBrowserFailureText text = DescribeBrowserFailure(c.failure);
    const std::string cause = std::string("The workspace page cannot be shown: ") + c.cause + "\n\n";
    EXPECT_EQ(text.Page.substr(0, cause.size()), cause);
    // Searching from cause.size() keeps a remedy from matching inside the prefix or the cause.
    EXPECT_NE(text.Page.find(c.remedy, cause.size()), std::string::npos) << text.Page;
    EXPECT_EQ(text.Status, c.status);
  }
}

TEST(BrowserFailure, SaysWhyAPageWithNoAddressCannotBeOpened) {
  struct Case {
    const char* pagePath;
    // A prefix of the whole cause: the first row spells out the full share sentence, and the
    // others stop after the server name or at the empty line.
    const char* cause;  // after "The workspace page cannot be shown: "
  } cases[] = {
      {"\\\\wsl$\\Ubuntu\\opt\\skelmar-ide\\workspace-graph.html",
       "the browser cannot open a page from the program's folder, \\\\wsl$\\Ubuntu\\opt\\skelmar-ide\\: it lies "
       "on the network location \\\\wsl$, whose name a file address cannot hold (WSL folders, WebDAV shares, and "
       "servers named by an IPv6 address or with letters other than A to Z are such locations)."},
      {"\\\\?\\UNC\\dav@SSL\\DavWWWRoot\\workspace-graph.html",
       "the browser cannot open a page from the program's folder, \\\\?\\UNC\\dav@SSL\\DavWWWRoot\\: it lies on "
       "the network location \\\\dav@SSL, whose name"},
      {"//b\xC3\xBC" "cher/share/workspace-graph.html",
       "the browser cannot open a page from the program's folder, //b\xC3\xBC" "cher/share/: it lies on the network "
       "location \\\\b\xC3\xBC" "cher, whose name"},
      {"C:\\Apps\\workspace-graph.html", "the browser cannot open a page from the program's folder, C:\\Apps\\.\n\n"},
      {"workspace-graph.html", "the system did not tell which folder the program lies in.\n\n"},
  };
  for (const auto& c : cases) {
    const TBrowserFailureText text = DescribeUnaddressablePage(c.pagePath);
    const std::string cause = std::string("The workspace page cannot be shown: ") + c.cause;
    EXPECT_EQ(text.Page.substr(0, cause.size()), cause);
    // Every row, share or not, ends with the same copy-elsewhere remedy after an empty line.
    EXPECT_NE(text.Page.find("\n\nCopy the whole skelmar-ide folder to a folder on this computer"), std::string::npos)
        << text.Page;
    // The status never names the folder, so it is one fixed text for every row.
    EXPECT_EQ(text.Status, "  the program's folder cannot be opened by the browser");
  }
}

}  // namespace
}  // namespace brenwick
