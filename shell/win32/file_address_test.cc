#include "shell/win32/file_address.h"

#include <gtest/gtest.h>

namespace brenwick {
namespace {

TEST(FileAddress, WritesWindowsPathsInTheFormTheBrowserKeeps) {
  struct Case {
    const char* path;
    const char* address;
  } cases[] = {
      {"C:\\Apps\\Host\\workspace-graph.html", "file:///C:/Apps/Host/workspace-graph.html"},
      {"c:\\apps\\workspace-graph.html", "file:///C:/apps/workspace-graph.html"},
      {"C:/Apps/Host/workspace-graph.html", "file:///C:/Apps/Host/workspace-graph.html"},
      {"C:\\My Apps\\Host\\workspace-graph.html", "file:///C:/My%20Apps/Host/workspace-graph.html"},
      // What would end the path ('#', '?') or read as an escape ('%').
      {"C:\\a#b%c?d;e\\workspace-graph.html", "file:///C:/a%23b%25c%3Fd%3Be/workspace-graph.html"},
      // Non-ASCII letters as their UTF-8 bytes, upper-case digits.
      {"C:\\\xC3\x84pfel\\\xE6\x97\xA5\\workspace-graph.html", "file:///C:/%C3%84pfel/%E6%97%A5/workspace-graph.html"},
      // Unreserved characters stay ('~' among them); '!' is encoded like the rest.
      {"C:\\A-z_0.9~!\\x", "file:///C:/A-z_0.9~%21/x"},
      {"D:\\", "file:///D:/"},
      // A share: the server becomes the host, in lower case.
      {"\\\\FileServer\\My Share\\workspace-graph.html", "file://fileserver/My%20Share/workspace-graph.html"},
      // The long-path forms.
      {"\\\\?\\C:\\Apps\\workspace-graph.html", "file:///C:/Apps/workspace-graph.html"},
      {"\\\\?\\UNC\\server\\share\\workspace-graph.html", "file://server/share/workspace-graph.html"},
      // Shares whose server name no file address can hold: WSL, WebDAV (the
      // port or SSL after '@'), an IPv6 address, letters beyond A to Z.
      {"\\\\wsl$\\Ubuntu\\opt\\skelmar-ide\\workspace-graph.html", ""},
      {"\\\\wsl.localhost\\Ubuntu\\opt\\workspace-graph.html", "file://wsl.localhost/Ubuntu/opt/workspace-graph.html"},
      {"\\\\dav.example.com@SSL\\DavWWWRoot\\apps\\workspace-graph.html", ""},
      {"\\\\dav.example.com@8080\\apps\\workspace-graph.html", ""},
      {"\\\\[fe80::1]\\share\\workspace-graph.html", ""},
      {"\\\\b\xC3\xBC" "cher\\share\\workspace-graph.html", ""},
      // Not absolute.
      {"workspace-graph.html", ""},
      {"\\Apps\\workspace-graph.html", ""},
      {"C:workspace-graph.html", ""},
      {"\\\\server", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FileAddress(c.path), c.address) << c.path;
}

// The address the browser reports for opening the page is taken only when it
// names the file that was asked for.
TEST(NamesTheSameFile, OnlyTheSameFileThroughTheBrowsersRewrites) {
  struct Case {
    const char* asked;
    const char* reported;
    bool same;
  } cases[] = {
      {"file:///C:/My%20Apps/%23x/workspace-graph.html", "file:///C:/My%20Apps/%23x/workspace-graph.html", true},
      // The same file in another form.
      {"file:///C:/My%20Apps/%23x/workspace-graph.html", "FILE:///C:/My%20Apps/%23x/workspace-graph.html#top", true},
      {"file:///C:/%C3%84pfel/workspace-graph.html", "file:///C:/\xC3\x84pfel/workspace-graph.html", true},
      {"file:///C:/%C3%84pfel/workspace-graph.html", "file:///C:/%c3%84pfel/workspace-graph.html", true},
      {"file:///C:/50%25%20off%3Bv2/workspace-graph.html", "file:///C:/50%25%20off;v2/workspace-graph.html", true},
      {"file:///C:/Apps/workspace-graph.html", "file:///c:/Apps/workspace-graph.html", true},
      {"file://127.1/share/app/workspace-graph.html", "file://127.0.0.1/share/app/workspace-graph.html", true},
      {"file://0x7f.1/share/workspace-graph.html", "file://127.0.0.1/share/workspace-graph.html", true},
      {"file://fileserver/share/workspace-graph.html", "file://FileServer/share/workspace-graph.html", true},
      // Another file: the host dropped, added or changed, another path.
      {"file://localhost/share/app/workspace-graph.html", "file:///share/app/workspace-graph.html", false},
      {"file:///C:/Apps/workspace-graph.html", "file://server/C:/Apps/workspace-graph.html", false},
      {"file://127.1/share/workspace-graph.html", "file://127.0.0.2/share/workspace-graph.html", false},
      {"file://127.1/share/workspace-graph.html", "file://127.256/share/workspace-graph.html", false},
      {"file:///C:/Apps/workspace-graph.html", "file:///D:/Apps/workspace-graph.html", false},
      {"file:///C:/Apps/workspace-graph.html", "file:///C:/apps/other.html", false},
      {"file:///C:/Apps/workspace-graph.html", "file:///C:/evil/workspace-graph.html", false},
      // An escape undone into what ends the path names a shorter one.
      {"file:///C:/q%3Fx/workspace-graph.html", "file:///C:/q?x/workspace-graph.html", false},
      {"file:///C:/a%23b/workspace-graph.html", "file:///C:/a#b/workspace-graph.html", false},
      {"file:///C:/Apps/workspace-graph.html", "https://example.com/C:/Apps/workspace-graph.html", false},
      {"file:///C:/Apps/workspace-graph.html", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesTheSameFile(c.asked, c.reported), c.same) << c.asked << " / " << c.reported;
}

}  // namespace
}  // namespace brenwick
