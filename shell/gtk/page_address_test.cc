/*
 * Checks that FileAddress percent-escapes blanks, '#', '%', '?' and non-ASCII bytes, and returns
 * empty for a relative path.
 */
#include "shell/gtk/page_address.h"

#include <gtest/gtest.h>

namespace brenwick {
namespace {

TEST(FileAddress, EncodesWhatWouldOtherwiseEndOrBendTheAddress) {
  struct Case {
    const char* path;
    const char* address;
  } cases[] = {
      {"/opt/Host/workspace-graph.html", "file:///opt/Host/workspace-graph.html"},
      {"/opt/My Apps/workspace-graph.html", "file:///opt/My%20Apps/workspace-graph.html"},
      {"/t/a#b%c?d/workspace-graph.html", "file:///t/a%23b%25c%3Fd/workspace-graph.html"},
      {"/t/\xC3\xA4pfel/workspace-graph.html", "file:///t/%C3%A4pfel/workspace-graph.html"},
      {"relative/workspace-graph.html", ""},
  };
  // The path goes into each failure message, so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(FileAddress(c.path), c.address) << c.path;
}

}  // namespace
}  // namespace brenwick
