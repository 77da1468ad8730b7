// The browser's data folder on POSIX: used only when it is a private folder
// of the user's; anything else is refused, left as it is, and replaced by a
// fresh private folder for the run.
#include "shell/browser_data_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brenwick {
namespace {

namespace fs = std::filesystem;

// A private world of folders: the cache, runtime and temporary folders are
// made fresh for each test and the variables restored after it.
struct DataFolderTest : ::testing::Test {
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "data-folder-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    for (const char* sub : {"cache", "runtime", "tmp"}) fs::create_directory(root / sub);
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    Set("XDG_CACHE_HOME", (root / "cache").string());
    Set("XDG_RUNTIME_DIR", (root / "runtime").string());
    Set("TMPDIR", (root / "tmp").string());
    usual = (root / "cache" / "SkelmarIDE").string();
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
  }
  void Set(const std::string& name, const std::string& value) {
    const char* old = getenv(name.c_str());
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  static unsigned Mode(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  fs::path root;
  std::string usual;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(DataFolderTest, MakesThePrivateFolderAndKeepsItBetweenRuns) {
  const TBrowserDataFolder first = BrowserDataFolder();
  EXPECT_EQ(first.Path, usual);
  EXPECT_EQ(first.Notice, "");
  EXPECT_EQ(Mode(usual), 0700u);
  std::ofstream(fs::path(usual) / "cookies") << "kept";

  const TBrowserDataFolder second = BrowserDataFolder();
  EXPECT_EQ(second.Path, usual);
  EXPECT_EQ(second.Notice, "");
  EXPECT_TRUE(fs::exists(fs::path(usual) / "cookies"));
}

TEST_F(DataFolderTest, RefusesWhatIsNotPrivateAndUsesAFreshFolder) {
  const std::string elsewhere = (root / "elsewhere").string();
  // A folder with exactly `mode`; false when the system would not set it
  // (set-group-id for a group this user is not in).
  const auto withMode = [&](mode_t mode) {
    return mkdir(usual.c_str(), 0700) == 0 && chmod(usual.c_str(), mode) == 0 && Mode(usual) == mode;
  };
  struct Case {
    const char* why;
    std::function<bool()> make;  // false: cannot be set up by this user
  } cases[] = {
      {"has mode 755, not 700", [&] { return mkdir(usual.c_str(), 0700) == 0 && chmod(usual.c_str(), 0755) == 0; }},
      {"has mode 750, not 700", [&] { return mkdir(usual.c_str(), 0700) == 0 && chmod(usual.c_str(), 0750) == 0; }},
      {"has mode 777, not 700", [&] { return mkdir(usual.c_str(), 0700) == 0 && chmod(usual.c_str(), 0777) == 0; }},
      {"has mode 500, not 700", [&] { return mkdir(usual.c_str(), 0700) == 0 && chmod(usual.c_str(), 0500) == 0; }},
      // The sticky, set-group-id and set-user-id bits count too; the
      // set-group-id bit alone is kept for the test below.
      {"has mode 1700, not 700", [&] { return withMode(01700); }},
      {"has mode 4700, not 700", [&] { return withMode(04700); }},
      {"has mode 2750, not 700", [&] { return withMode(02750); }},
      {"has mode 2500, not 700", [&] { return withMode(02500); }},
      {"has mode 3700, not 700", [&] { return withMode(03700); }},
      {"is a symbolic link",
       [&] { return mkdir(elsewhere.c_str(), 0700) == 0 && symlink(elsewhere.c_str(), usual.c_str()) == 0; }},
      {"is a symbolic link", [&] { return symlink((root / "nowhere").c_str(), usual.c_str()) == 0; }},
      {"is not a folder", [&] { return static_cast<bool>(std::ofstream(usual) << "x"); }},
      {"is a symbolic link", [&] {
         return static_cast<bool>(std::ofstream(elsewhere) << "x") && symlink(elsewhere.c_str(), usual.c_str()) == 0;
       }},
      // A link to a folder of mode 2700, which alone would be tightened.
      {"is a symbolic link", [&] {
         return mkdir(elsewhere.c_str(), 0700) == 0 && chmod(elsewhere.c_str(), 02700) == 0 &&
                symlink(elsewhere.c_str(), usual.c_str()) == 0;
       }},
      {"belongs to another user",
       [&] { return geteuid() == 0 && mkdir(usual.c_str(), 0700) == 0 && chown(usual.c_str(), 65534, 65534) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::error_code ignored;
    fs::remove_all(usual, ignored);
    fs::remove_all(elsewhere, ignored);
    if (!c.make()) {
      ASSERT_NE(geteuid(), 0u) << "could not set the case up";
      continue;  // another user's folder can only be made by root
    }
    const unsigned before = Mode(usual);
    const unsigned beforeElsewhere = Mode(elsewhere);

    const TBrowserDataFolder data = BrowserDataFolder();
    EXPECT_TRUE(data.Path.starts_with((root / "runtime" / "SkelmarIDE-").string())) << data.Path;
    EXPECT_EQ(Mode(data.Path), 0700u);
    EXPECT_TRUE(fs::is_empty(data.Path));
    EXPECT_EQ(data.Notice,
              "the browser's data folder " + usual + " " + c.why + ", so it keeps its data in " + data.Path +
                  " for this run");
    EXPECT_EQ(Mode(usual), before) << "the refused folder was changed";
    EXPECT_EQ(Mode(elsewhere), beforeElsewhere) << "what a refused link names was changed";
  }
}

// An earlier build made the folder with mkdir(0700) inside a set-group-id
// cache folder, so it has mode 2700: the user's own folder, with only the
// bit it inherited on top of the 0700 asked for. It is set to 0700 and kept,
// with the browser's data in it.
TEST_F(DataFolderTest, AFolderOfMode2700FromAnEarlierBuildIsTightenedAndKept) {
  ASSERT_EQ(mkdir(usual.c_str(), 0700), 0);
  if (chmod(usual.c_str(), 02700) != 0 || Mode(usual) != 02700u) {
    ASSERT_NE(geteuid(), 0u) << "could not set the case up";
    GTEST_SKIP() << "the system does not set the set-group-id bit for this user";
  }
  std::ofstream(fs::path(usual) / "cookies") << "kept";

  const TBrowserDataFolder data = BrowserDataFolder();
  EXPECT_EQ(data.Path, usual);
  EXPECT_EQ(data.Notice, "");
  EXPECT_EQ(Mode(usual), 0700u);
  EXPECT_TRUE(fs::exists(fs::path(usual) / "cookies"));
}

// The folder is made, then replaced by a link before it is checked: the
// link is refused, and neither it nor the folder it names is changed (a
// change by path would follow the link and set that folder's mode).
TEST_F(DataFolderTest, AFolderReplacedByALinkAfterItWasMadeIsNotFollowed) {
  const std::string elsewhere = (root / "elsewhere").string();
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
  ASSERT_EQ(chmod(elsewhere.c_str(), 0755), 0);
  const TBrowserDataFolder data = BrowserDataFolder([&] {
    ASSERT_EQ(rmdir(usual.c_str()), 0) << "the folder was not made";
    ASSERT_EQ(symlink(elsewhere.c_str(), usual.c_str()), 0);
  });
  EXPECT_EQ(Mode(elsewhere), 0755u);
  EXPECT_TRUE(data.Path.starts_with((root / "runtime" / "SkelmarIDE-").string())) << data.Path;
  EXPECT_EQ(data.Notice, "the browser's data folder " + usual + " is a symbolic link, so it keeps its data in " +
                             data.Path + " for this run");
}

// A folder made in a set-group-id folder inherits that bit; the program's own
// new folders are still exactly 0700 and so used.
TEST_F(DataFolderTest, FoldersItMakesInsideSetGroupIdFoldersAreStillPrivate) {
  fs::permissions(root / "cache", fs::perms::set_gid, fs::perm_options::add);
  fs::permissions(root / "tmp", fs::perms::set_gid, fs::perm_options::add);
  if ((Mode((root / "cache").string()) & 02000) == 0 || (Mode((root / "tmp").string()) & 02000) == 0) {
    ASSERT_NE(geteuid(), 0u) << "could not set the case up";
    GTEST_SKIP() << "the system does not set the set-group-id bit for this user";
  }
  const TBrowserDataFolder data = BrowserDataFolder();
  EXPECT_EQ(data.Path, usual);
  EXPECT_EQ(data.Notice, "");
  EXPECT_EQ(Mode(usual), 0700u);

  // A fresh folder in the temporary folder, when the usual one is refused and
  // there is no runtime folder.
  ASSERT_EQ(chmod(usual.c_str(), 0755), 0);
  unsetenv("XDG_RUNTIME_DIR");
  const TBrowserDataFolder fresh = BrowserDataFolder();
  EXPECT_TRUE(fresh.Path.starts_with((root / "tmp" / "SkelmarIDE-").string())) << fresh.Path;
  EXPECT_EQ(Mode(fresh.Path), 0700u);
}

// Every refused run gets a folder of its own; without a private runtime
// folder it lies in the temporary folder.
TEST_F(DataFolderTest, FreshFoldersAreNewEachTimeAndFallBackToTheTemporaryFolder) {
  ASSERT_EQ(mkdir(usual.c_str(), 0755), 0);
  ASSERT_EQ(chmod(usual.c_str(), 0755), 0);
  const std::string first = BrowserDataFolder().Path;
  const std::string second = BrowserDataFolder().Path;
  EXPECT_NE(first, second);

  const std::string tmp = (root / "tmp" / "SkelmarIDE-").string();
  fs::permissions(root / "runtime", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  EXPECT_TRUE(BrowserDataFolder().Path.starts_with(tmp));
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_TRUE(BrowserDataFolder().Path.starts_with(tmp));
  setenv("XDG_RUNTIME_DIR", "relative/runtime", 1);  // not absolute: ignored
  EXPECT_TRUE(BrowserDataFolder().Path.starts_with(tmp));
}

// When not even a fresh folder can be made, the path is empty: the browser
// then keeps its data in memory, and the notice says so.
TEST_F(DataFolderTest, NoFolderAtAllKeepsTheDataInMemory) {
  ASSERT_EQ(mkdir(usual.c_str(), 0755), 0);
  ASSERT_EQ(chmod(usual.c_str(), 0755), 0);
  setenv("XDG_RUNTIME_DIR", (root / "runtime" / "missing").c_str(), 1);
  setenv("TMPDIR", (root / "tmp" / "missing").c_str(), 1);
  const TBrowserDataFolder data = BrowserDataFolder();
  EXPECT_EQ(data.Path, "");
  EXPECT_EQ(data.Notice,
            "the browser's data folder " + usual + " has mode 755, not 700, so it keeps its data in memory for this run");
}

TEST_F(DataFolderTest, CacheFolderFallsBackToHome) {
  setenv("XDG_CACHE_HOME", "relative/cache", 1);  // not absolute: ignored
  Set("HOME", (root / "home").string());
  const TBrowserDataFolder data = BrowserDataFolder();
  EXPECT_EQ(data.Path, (root / "home" / ".cache" / "SkelmarIDE").string());
  EXPECT_EQ(data.Notice, "");
}

}  // namespace
}  // namespace brenwick
