// The test-only readouts: taken out of the environment, written by a thread
// of their own, never through a link, made for this user alone.
#include "shell/status_readout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brenwick {
namespace {

namespace fs = std::filesystem;

// Never taken: each test sets it anew.
constexpr char kCheckVariable[] = "SKELMAR_IDE_TEST_READOUT_CHECK";

void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  SetEnvironmentVariableA(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

bool HasVariable(const char* name) {
#ifdef _WIN32
  // The environment that CreateProcess hands on.
  return GetEnvironmentVariableA(name, nullptr, 0) != 0;
#else
  return getenv(name) != nullptr;
#endif
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ReadoutTest : ::testing::Test {
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("readout-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;
};

// The program takes its variables at start: programs it starts later (the
// tool) no longer have them, and its readouts still write to the file.
TEST_F(ReadoutTest, TakenVariablesLeaveTheEnvironmentAndStillNameTheFile) {
  constexpr char kTaken[] = "SKELMAR_IDE_TEST_READOUT_TAKEN";
  const fs::path file = folder / "status.txt";
  SetVariable(kTaken, file.string());
  TStatusReadout::Take(kTaken);
  EXPECT_FALSE(HasVariable(kTaken));
  {
    const TStatusReadout readout(kTaken);
    ASSERT_TRUE(readout.IsOn());
    readout.Append("  ready");
    readout.Append("  status updated.");
  }  // written by the time it is gone
  EXPECT_EQ(Read(file), "  ready\n  status updated.\n");

  // Taken while unset: no readout, even when it is set again afterwards.
  TStatusReadout::Take(kTaken);
  SetVariable(kTaken, file.string());
  EXPECT_FALSE(TStatusReadout(kTaken).IsOn());
}

// A variable that was never taken is read when the readout is made (the
// opener's message file).
TEST_F(ReadoutTest, AVariableNotTakenIsReadWhenTheReadoutIsMade) {
  const fs::path file = folder / "said.txt";
  SetVariable(kCheckVariable, file.string());
  TStatusReadout(kCheckVariable).Append("one");
  TStatusReadout(kCheckVariable).Append("two");
  EXPECT_EQ(Read(file), "one\ntwo\n");
  EXPECT_FALSE(TStatusReadout("SKELMAR_IDE_TEST_READOUT_NEVER_SET").IsOn());
}

#ifndef _WIN32
unsigned Mode(const fs::path& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(ReadoutTest, MakesTheFileForThisUserAlone) {
  const fs::path file = folder / "status.txt";
  const mode_t old = umask(0);  // nothing taken away: the mode asked for is the mode made
  SetVariable(kCheckVariable, file.string());
  TStatusReadout(kCheckVariable).Append("  ready");
  umask(old);
  EXPECT_EQ(Mode(file), 0600u);
  EXPECT_EQ(Read(file), "  ready\n");
}

// A link at the readout's path, to a file or to nowhere, is not followed:
// nothing is written or made where it points.
TEST_F(ReadoutTest, NeverWritesThroughALink) {
  const fs::path target = folder / "target.txt";
  std::ofstream(target) << "kept\n";
  const fs::path missing = folder / "missing.txt";
  for (const fs::path& pointsTo : {target, missing}) {
    SCOPED_TRACE(pointsTo.string());
    const fs::path link = folder / "status.txt";
    fs::remove(link);
    fs::create_symlink(pointsTo, link);
    SetVariable(kCheckVariable, link.string());
    TStatusReadout(kCheckVariable).Append("  ready");
    EXPECT_TRUE(fs::is_symlink(link));
  }
  EXPECT_EQ(Read(target), "kept\n");
  EXPECT_FALSE(fs::exists(missing));
}

// A pipe that nobody reads yet takes no line, and the caller goes on: the
// appends return at once. Once read, every line comes through in order.
TEST_F(ReadoutTest, APipeNobodyReadsNeverHoldsUpTheCaller) {
  const fs::path pipe = folder / "status.fifo";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  SetVariable(kCheckVariable, pipe.string());
  std::string expected;
  {
    const TStatusReadout readout(kCheckVariable);
    // More than a pipe holds, so that a writer on this thread would wait
    // both to open it and to write.
    const std::string line(1000, 'x');
    for (int i = 0; i < 200; ++i) {
      readout.Append(std::to_string(i) + line);
      expected += std::to_string(i) + line + "\n";
    }
    // Only now is there a reader; the readout's end waits for its lines.
    const int reader = open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string got;
    char buffer[4096];
    while (got.size() < expected.size()) {
      const ssize_t n = read(reader, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    close(reader);
    EXPECT_EQ(got, expected);
  }
}
#endif

}  // namespace
}  // namespace brenwick
