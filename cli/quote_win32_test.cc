// The argument text that QuoteArgument builds is read back by Windows itself
// (CommandLineToArgvW, the reading every Windows program's start-up code
// shares) as the same arguments.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cli/quote.h"

namespace brenwick {
namespace {

// Two calls: the first, with no buffer, returns the length in UTF-16 units, and the second fills a
// string of exactly that length. The explicit byte count means no terminator is read or counted.
std::wstring Widen(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// CommandLineToArgvW takes its first element as the program, so a quoted program path (it holds a
// blank) is placed before the text and its element is dropped from the result.
std::vector<std::wstring> WindowsArguments(const std::string& argumentText) {
  const std::wstring commandLine = L"\"C:\\Program Files\\Skelmar\\skelmar.exe\" " + Widen(argumentText);
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(commandLine.c_str(), &count);
  std::vector<std::wstring> args(argv + 1, argv + count);  // without the program
  LocalFree(argv);
  return args;
}

// The same random round trip as the POSIX test, with fewer draws and pieces. The expected value is
// widened by the same Widen, so both sides compare as UTF-16 strings.
TEST(QuoteArgumentOnWindows, CommandLineToArgvWReadsOneArgumentBack) {
  std::mt19937 random(11);
  const std::vector<std::string> pieces = {" ", "\t", "\"", "\\", "\\\\", "\\\"", "\n", "a", "-m", "\xC3\xBC",
                                           "\xE2\x82\xAC", "%PATH%", "^", "&"};
  for (int n = 0; n < 3000; ++n) {
    std::string value;
    const int count = random() % 10;
    for (int i = 0; i < count; ++i) value += pieces[random() % pieces.size()];
    for (const bool always : {true, false}) {
      if (!always && value.empty()) continue;
      const auto args = WindowsArguments("workspace commit -m " + QuoteArgument(value, always));
      const std::vector<std::wstring> expected = {L"workspace", L"commit", L"-m", Widen(value)};
      ASSERT_EQ(args, expected) << "always=" << always << " value=" << value;
    }
  }
}

}  // namespace
}  // namespace brenwick
