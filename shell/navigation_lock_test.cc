/*
 * Tests the address checks the browser window relies on: the page's own address with any fragment
 * allowed, and web and file schemes matched in any letter case.
 */
#include "shell/navigation_lock.h"

#include <gtest/gtest.h>

namespace brenwick {
namespace {

// Its path holds percent-escapes for space, ?, # and %, so the cases show that the decoded form,
// where ? and # would start a query and a fragment, does not match.
constexpr const char* kPage = "file:///opt/my%20app/q%3Fx%20%23%25/workspace-graph.html";

TEST(IsPageAddress, OnlyThePageItselfFragmentAside) {
  struct Case {
    const char* address;
    bool allowed;
  } cases[] = {
      {kPage, true},
      {"file:///opt/my%20app/q%3Fx%20%23%25/workspace-graph.html#node-3", true},
      {"file:///opt/my%20app/q%3Fx%20%23%25/workspace-graph.html#", true},
      // The same path decoded, or with a query, is another address.
      {"file:///opt/my app/q?x #%/workspace-graph.html", false},
      {"file:///opt/my%20app/q%3Fx%20%23%25/workspace-graph.html?x=1", false},
      {"file:///opt/my%20app/q%3Fx%20%23%25/other.html", false},
      {"file:///opt/my%20app/q", false},
      {"about:blank", false},
      {"https://example.com/", false},
      {"data:text/html,<p>x</p>", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPageAddress(kPage, c.address), c.allowed) << c.address;
}

// An empty page address allows nothing, not even an empty address that equals it.
TEST(IsPageAddress, NoPageAllowsNothing) { EXPECT_FALSE(IsPageAddress("", "")); }

// The scheme must be followed by "//": "https:example.com" is not a web address.
TEST(IsWebAddress, HttpAndHttpsOnly) {
  struct Case {
    const char* address;
    bool web;
  } cases[] = {
      {"http://example.com/", true},   {"HTTPS://example.com/a?b#c", true},
      {"https:example.com", false},    {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},  {"mailto:a@example.com", false},
      {"httpx://example.com", false},  {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
}

// Only the text before the first colon is the scheme, so "file:" later in an http address does not
// count, and a word with no colon is no file address.
TEST(IsFileAddress, FileSchemeInAnyCaseOnly) {
  struct Case {
    const char* address;
    bool file;
  } cases[] = {
      {"file:///C:/My%20Apps/workspace-graph.html", true}, {"FILE://localhost/share/x.html", true},
      {"File:x", true},                                     {"files:///x", false},
      {"http://example.com/file:", false},                  {"file", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFileAddress(c.address), c.file) << c.address;
}

}  // namespace
}  // namespace brenwick
