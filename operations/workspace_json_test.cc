// Reading the tool's JSON: the workspace ids of a list and the state of a
// workspace's status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/brenwick_frame.h"

namespace brenwick {
namespace {

// The cases fix the rules of ParseWorkspaceIds. Only object items with an id count. Numbers and
// booleans give their text and null gives an empty id, while object and array ids are skipped.
// Duplicates are kept, and a repeated key yields its first value. A wrong-case key, a non-object
// top level, trailing text or unparsable input gives no ids.
TEST(ParseWorkspaceIds, Table) {
  using Ids = std::vector<std::string>;
  struct {
    const char* Text;
    Ids Expected;
  } cases[] = {
      {R"({"workspaces":[{"id":"a"},{"id":"b"}]})", {"a", "b"}},
      {R"({"workspaces":[]})", {}},
      {R"({"workspaces":["a",{"name":"x"},{"id":"b"},[{"id":"c"}],null]})", {"b"}},
      {R"({"workspaces":[{"id":"a"},{"id":"a"}]})", {"a", "a"}},
      {R"({"workspaces":[{"id":12},{"id":true},{"id":null},{"id":{}},{"id":[]}]})", {"12", "true", ""}},
      {R"({"workspaces":[{"id":"x","id":"y"}]})", {"x"}},
      {R"({"workspaces":{"id":"a"}})", {}},
      {R"({"Workspaces":[{"id":"a"}]})", {}},
      {R"([{"workspaces":[{"id":"a"}]}])", {}},
      {R"({"workspaces":[{"id":"a"}]} {})", {}},
      {R"({"workspaces":[{"id":"a\"b\\c"}]})", {"a\"b\\c"}},
      {"", {}},
      {"not json", {}},
  };
  // Each failure also prints the case's input text.
  for (const auto& c : cases) EXPECT_EQ(TBrenwickFrame::ParseWorkspaceIds(c.Text), c.Expected) << c.Text;
}

// Only object nodes count, and with none the state is empty. "missing" needs every node missing;
// otherwise any missing or dirty flag gives "dirty". Flags read "TRUE", "1" and 2 as set, but
// "yes", "no", "0" and 0 as not set.
TEST(ClassifyWorkspaceStatus, Table) {
  struct {
    const char* Text;
    const char* Expected;
  } cases[] = {
      {R"({"nodes":[{},{}]})", "clean"},
      {R"({"nodes":[{"missing":false,"dirty":true}]})", "dirty"},
      {R"({"nodes":[{"missing":true},{}]})", "dirty"},
      {R"({"nodes":[{"missing":true,"dirty":true},{"missing":"TRUE"}]})", "missing"},
      {R"({"nodes":[{"missing":true,"dirty":false}]})", "missing"},
      {R"({"nodes":[{"missing":"0","dirty":"1"}]})", "dirty"},
      {R"({"nodes":[{"missing":"yes","dirty":"no"}]})", "clean"},
      {R"({"nodes":[{"missing":2}]})", "missing"},
      {R"({"nodes":[1,"x",{"dirty":0}]})", "clean"},
      {R"({"nodes":[1,"x",null]})", ""},
      {R"({"nodes":[]})", ""},
      {R"({"nodes":{}})", ""},
      {R"({"Nodes":[{}]})", ""},
      {R"({"nodes":[{}]} {"nodes":[{}]})", ""},
      {R"([{"nodes":[{}]}])", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TBrenwickFrame::ClassifyWorkspaceStatus(c.Text), c.Expected) << c.Text;
}

}  // namespace
}  // namespace brenwick
