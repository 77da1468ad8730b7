// The script literal against a real JavaScript engine (node): the engine's
// strict UTF-8 decoder accepts every literal, the engine reads each literal
// as exactly the value it stands for, and a JSON argument reaches the called
// function as the value that the engine's JSON reader makes of the text.
// The texts go to node as hexadecimal, so nothing but the literals under
// test is ever written into the program as script.
#include "text/script_literal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifndef SKELMAR_NODE_PATH
#error "SKELMAR_NODE_PATH must name node"
#endif

namespace brenwick {
namespace {

using namespace std::string_literals;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Runs `program` with node and returns what it printed; fails the test when
// node itself fails.
std::string RunNode(const std::string& program) {
  std::string path = (std::filesystem::temp_directory_path() / "script-literal-XXXXXX").string();
  const int fd = ::mkstemp(path.data());
  EXPECT_GE(fd, 0);
  ::close(fd);
  std::ofstream(path, std::ios::binary) << program;
  std::string output;
  if (FILE* pipe = ::popen((std::string(SKELMAR_NODE_PATH) + " '" + path + "' 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << output;
  } else {
    ADD_FAILURE() << "node did not start";
  }
  std::filesystem::remove(path);
  return output;
}

// For each text: decodes its literal with the engine's strict UTF-8 decoder,
// looks for raw characters that must not stand in a literal, evaluates it in
// strict mode and compares the value with what the engine's own (WHATWG)
// decoder makes of the text's bytes. Prints the first few failures and how
// many texts were read back.
std::string CheckLiterals(const std::vector<std::string>& texts) {
  std::string program = R"JS('use strict';
const vm = require('vm');
const strict = new TextDecoder('utf-8', {fatal: true, ignoreBOM: true});
const lenient = new TextDecoder('utf-8', {ignoreBOM: true});
const cases = [
)JS";
  for (const std::string& text : texts) {
    program += "['" + Hex(ScriptStringLiteral(text)) + "','" + Hex(text) + "'],\n";
  }
  program += R"JS(];
let wrong = 0;
const report = (why) => { if (++wrong <= 5) console.log(why); };
for (const [literalHex, textHex] of cases) {
  let source;
  try {
    source = strict.decode(Buffer.from(literalHex, 'hex'));
  } catch (e) {
    report('not valid UTF-8: ' + literalHex.slice(0, 80));
    continue;
  }
  if (/[\u0000-\u001f\u007f\u2028\u2029]|<[\/!]/.test(source)) {
    report('raw character in ' + JSON.stringify(source.slice(0, 80)));
    continue;
  }
  let value;
  try {
    value = vm.runInThisContext('"use strict";\n' + source);
  } catch (e) {
    report('not a literal: ' + e.message);
    continue;
  }
  const expected = lenient.decode(Buffer.from(textHex, 'hex'));
  if (value !== expected) report('wrong value ' + JSON.stringify(value.slice(0, 80)) + ' for ' + JSON.stringify(expected.slice(0, 80)));
}
console.log(`${cases.length - wrong} of ${cases.length} read back`);
)JS";
  return RunNode(program);
}

std::string AllReadBack(std::size_t count) {
  return std::to_string(count) + " of " + std::to_string(count) + " read back\n";
}

TEST(ScriptStringLiteral, WritesTheseEscapes) {
  const struct {
    std::string text, literal;
  } cases[] = {
      {"", R"("")"},
      {"ws-1", R"("ws-1")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"a\r\nb", R"("a\r\nb")"},
      {"nul\0 tab\t del\x7f"s, R"("nul\u0000 tab\u0009 del\u007f")"},
      {"x\xE2\x80\xA8y\xE2\x80\xA9z", R"("x\u2028y\u2029z")"},
      {"</script> <!-- a<b <", R"("\u003c/script> \u003c!-- a<b <")"},
      {"\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80", "\"\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"' ` ${x}", R"("' ` ${x}")"},
      // Ill-formed UTF-8: one U+FFFD for each broken beginning.
      {"a\xFF" "b", "\"a" + R + "b\""},
      {"\xE2\x82", "\"" + R + "\""},                   // cut short at the end
      {"\xE2\x82" "a", "\"" + R + "a\""},              // cut short before a letter
      {"\xED\xB0\x80", "\"" + R + R + R + "\""},       // an encoded lone surrogate
      {"\xC0\xAF", "\"" + R + R + "\""},               // an overlong '/'
      {"\xF4\x90\x80\x80", "\"" + R + R + R + R + "\""},  // beyond U+10FFFF
  };
  std::vector<std::string> texts;
  for (const auto& c : cases) {
    EXPECT_EQ(ScriptStringLiteral(c.text), c.literal) << Hex(c.text);
    texts.push_back(c.text);
  }
  EXPECT_EQ(CheckLiterals(texts), AllReadBack(texts.size()));
}

// Random texts from pieces that matter to a literal or to UTF-8, valid and
// ill-formed alike, and one long text: the engine reads every literal as the
// value its own decoder gives the bytes.
TEST(ScriptStringLiteral, TheEngineReadsEveryTextBack) {
  const std::vector<std::string> pieces = {
      "a", " ", "\"", "'", "\\", "\\\\", "\\u0041", "\r", "\n", "\t", "\0"s, "\x01", "\x1f", "\x7f", "<", "/",
      "!", "</script>", "<!--", "-->", "${", "`", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xC3\xBC", "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", "\xEE\x80\x80",
      // ill-formed
      "\x80", "\xBF", "\xC0", "\xC1\xBF", "\xC2", "\xE0\x80", "\xE0\xA0", "\xED\xA0\x80", "\xED\xBF\xBF",
      "\xF0\x80\x80", "\xF0\x90", "\xF4\x90", "\xF5", "\xFE", "\xFF"};
  std::mt19937 random(17);
  std::vector<std::string> texts;
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const int count = static_cast<int>(random() % 16);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    texts.push_back(std::move(text));
  }
  texts.push_back(std::string(1 << 20, 'x') + "\xF0\x9F\x98\x80</");
  EXPECT_EQ(CheckLiterals(texts), AllReadBack(texts.size()));
}

// The call hands the function what JSON.parse makes of the text: for plain
// JSON the same value as the object literal that the page used to receive;
// for a "__proto__" member, an own data member instead of a prototype (once)
// or a syntax error (twice).
TEST(JsonArgumentCall, TheFunctionGetsTheParsedValue) {
  const std::string texts[] = {
      R"({"nodes":[{"id":"a","dirty":true,"deps":[]}],"n":1.50,"e":-2e3,"z":null})",
      R"({"id":"quote \" backslash \\ slash \/ tab \t nl \n"})",
      "{\"raw\":\"\xE2\x80\xA8 \xC3\xBC \xF0\x9F\x98\x80\"}",
      R"({"lone":"\udc00","pair":"\ud83d\ude00","bmp":"\u2028\u0000"})",
      R"({"html":"</script><script>alert(1)</script><!--"})",
      R"({"files":[{"patch":"@@ -1 +1 @@\n-a\n+b\n"}]})",
      R"({"__proto__":{"polluted":true},"a":1})",
      R"({"__proto__":1,"__proto__":2})",
      "  {\"padded\":true}\n",
  };
  std::string program = R"JS('use strict';
const vm = require('vm');
const util = require('util');
const hex = (h) => Buffer.from(h, 'hex').toString('utf8');
let got;
globalThis.take = (value) => { got = value; };
const cases = [
)JS";
  for (const std::string& text : texts) {
    program += "['" + Hex(JsonArgumentCall("take", text)) + "','" + Hex(text) + "'],\n";
  }
  program += R"JS(];
for (const [callHex, jsonHex] of cases) {
  got = undefined;
  try {
    vm.runInThisContext(hex(callHex));
  } catch (e) {
    console.log('call failed: ' + e.message);
    continue;
  }
  const json = hex(jsonHex);
  const parsed = JSON.parse(json);
  if (!util.isDeepStrictEqual(got, parsed) || Object.getPrototypeOf(got) !== Object.prototype) {
    console.log('not the parsed value: ' + JSON.stringify(got));
    continue;
  }
  if (json.includes('__proto__')) {
    const own = Object.getOwnPropertyNames(got).includes('__proto__');
    console.log(own && !({}).polluted ? 'data' : 'prototype');
    continue;
  }
  let literal;
  try {
    literal = vm.runInThisContext('(' + json + ')');
  } catch (e) {
    console.log('no literal');
    continue;
  }
  console.log(util.isDeepStrictEqual(got, literal) ? 'ok' : 'differs from the literal');
}
)JS";
  EXPECT_EQ(RunNode(program), "ok\nok\nok\nok\nok\nok\ndata\ndata\nok\n");
}

}  // namespace
}  // namespace brenwick
