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

}  // namespace
}  // namespace brenwick
