/*
 * Maps a failing WebView2 creation result to a fault, and turns each fault into the words the
 * window shows. Each page message opens with one shared prefix, names the cause, and after an
 * empty line gives the remedy; each status text is short and indented by two blanks.
 * ClassifyCreationFailure picks the fault from a few known codes, and DescribeBrowserFailure words
 * it, quoting the code in hex. A page that cannot be addressed is worded by
 * DescribeUnaddressablePage from its path.
 */
#include "shell/win32/browser_failure.h"

#include <cstdio>
#include <string_view>

namespace brenwick {

namespace {

// Gives eight upper-case hex digits after 0x, so E_ACCESSDENIED gives 0x80070005; the cast prints
// a negative HRESULT as its unsigned bits, and the 11 characters fit in 16.
std::string Hex(HRESULT code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

constexpr const char* kCannotShow = "The workspace page cannot be shown: ";
constexpr const char* kUnpackAgain =
    "Unpack the whole skelmar-ide zip again, so that the WebView2Loader.dll that came with the program lies "
    "beside skelmar-ide.exe, then start the program again.";

constexpr const char* kCopyElsewhere =
    "Copy the whole skelmar-ide folder to a folder on this computer, for example in your Documents, and start "
    "skelmar-ide.exe from there.";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// Every code not listed falls to CreationFailed, and the code itself is always kept for the
// message.
TBrowserFailure ClassifyCreationFailure(HRESULT code) {
  switch (code) {
    // No runtime found, or one that was uninstalled.
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED):
      return {TBrowserFault::RuntimeMissing, code};
    // The user data folder cannot be made or written.
    case E_ACCESSDENIED:
    case HRESULT_FROM_WIN32(ERROR_FILE_EXISTS):
    case HRESULT_FROM_WIN32(ERROR_DISK_FULL):
      return {TBrowserFault::DataFolderUnusable, code};
    default:
      return {TBrowserFault::CreationFailed, code};
  }
}

TBrowserFailureText DescribeBrowserFailure(const TBrowserFailure& failure) {
  const std::string code = Hex(failure.Code);
  switch (failure.Fault) {
    case TBrowserFault::LoaderMissing:
      return {std::string(kCannotShow) + "WebView2Loader.dll is missing from the program's folder.\n\n" + kUnpackAgain,
              "  WebView2Loader.dll not found next to the app"};
    case TBrowserFault::LoaderUnusable:
      return {std::string(kCannotShow) + "WebView2Loader.dll in the program's folder cannot be used (error " + code +
                  ").\n\n" + kUnpackAgain,
              "  WebView2Loader.dll cannot be used (" + code + ")"};
    case TBrowserFault::RuntimeMissing:
      return {std::string(kCannotShow) +
                  "the Microsoft Edge WebView2 Runtime is not installed on this computer.\n\n"
                  "Install the WebView2 Runtime from Microsoft, then start the program again.",
              "  WebView2 runtime not installed"};
    case TBrowserFault::DataFolderUnusable:
      return {std::string(kCannotShow) +
                  "the browser cannot use its data folder, SkelmarIDE in your temporary folder (error " + code +
                  ").\n\nMake sure that folder can be written and the disk has free space, then start the program "
                  "again.",
              "  the browser's data folder cannot be used (" + code + ")"};
    // With an empty path no separator is found, so this yields the message that the folder is not
    // known.
    case TBrowserFault::PageUnaddressable:
      // The window says which folder, with DescribeUnaddressablePage.
      return DescribeUnaddressablePage("");
    case TBrowserFault::CreationFailed:
      break;
  }
  // Reached for CreationFailed, and for any value outside the enum.
  return {std::string(kCannotShow) + "the WebView2 browser could not be created (error " + code +
              ").\n\nStart the program again. If this keeps happening, repair or reinstall the Microsoft Edge "
              "WebView2 Runtime.",
          "  the browser could not be created (" + code + ")"};
}

TBrowserFailureText DescribeUnaddressablePage(const std::string& pagePath) {
  constexpr const char* kStatus = "  the program's folder cannot be opened by the browser";
  const std::string::size_type last = pagePath.find_last_of("\\/");
  if (last == std::string::npos) {
    return {std::string(kCannotShow) + "the system did not tell which folder the program lies in.\n\n" +
                kCopyElsewhere,
            kStatus};
  }
  // The folder keeps its closing separator: C:\Apps\workspace-graph.html gives C:\Apps\.
  const std::string folder = pagePath.substr(0, last + 1);
  // A share (also in the long form \\?\UNC\): the server's name is what no
  // file address can hold.
  std::string_view share = folder;
  if (share.starts_with("\\\\?\\UNC\\")) {
    share.remove_prefix(8);
  } else if (share.size() > 2 && IsSeparator(share[0]) && IsSeparator(share[1]) && share[2] != '?') {
    // Two leading separators of either kind start a share name, except the \\? of a long local
    // path.
    share.remove_prefix(2);
  } else {
    // A drive letter or a relative folder names no share, so the message ends right after the
    // folder.
    share = {};
  }
  std::string why = "the browser cannot open a page from the program's folder, " + folder;
  if (share.empty()) {
    why += ".";
  } else {
    // The server is the text up to the next separator, always quoted with two backslashes, as
    // \\wsl$ from \\wsl$\Ubuntu\opt\skelmar-ide\.
    why += ": it lies on the network location \\\\" + std::string(share.substr(0, share.find_first_of("\\/"))) +
           ", whose name a file address cannot hold (WSL folders, WebDAV shares, and servers named by an IPv6 "
           "address or with letters other than A to Z are such locations).";
  }
  return {std::string(kCannotShow) + why + "\n\n" + kCopyElsewhere, kStatus};
}

}  // namespace brenwick
