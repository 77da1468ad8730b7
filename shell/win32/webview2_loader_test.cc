/*
 * Runs the factory against an empty folder, a folder holding a non-library file named like the
 * loader, and a copy of the SDK's real loader. Each test checks the failure that is returned at
 * once and that the completion handler is never called. The build must define
 * SKELMAR_WEBVIEW2_LOADER_PATH.
 */
#include "shell/win32/webview2_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "operations/testing/test_env.h"
#include "shell/win32/com_handler.h"

#ifndef SKELMAR_WEBVIEW2_LOADER_PATH
#error "SKELMAR_WEBVIEW2_LOADER_PATH must name the SDK's WebView2Loader.dll"
#endif

namespace brenwick {
namespace {

namespace fs = std::filesystem;

// Appending an empty component adds the trailing separator the factory needs, so "C:\tmp\x"
// becomes "C:\tmp\x\".
std::wstring FolderOf(const std::string& folder) { return (fs::path(folder) / "").wstring(); }

TEST(LoaderEnvironmentFactory, ReportsAMissingOrBrokenLoaderAtOnce) {
  const std::string empty = testing::MakeTempFolder("skelmar-no-loader-");
  const std::string broken = testing::MakeTempFolder("skelmar-bad-loader-");
  // The file exists but holds text, so loading it fails with an error other than not-found, which
  // gives LoaderUnusable.
  std::ofstream(fs::path(broken) / "WebView2Loader.dll") << "not a library";

  struct Case {
    std::string folder;
    TBrowserFault fault;
  } cases[] = {
      {empty, TBrowserFault::LoaderMissing},
      {broken, TBrowserFault::LoaderUnusable},
  };
  for (const auto& c : cases) {
    int called = 0;
    auto done = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&called](HRESULT, ICoreWebView2Environment*) -> HRESULT {
          ++called;
          return S_OK;
        });
    // Each case gets a fresh factory and so its own TLoader; loading fails before the data folder
    // is ever used.
    const auto failure = LoaderEnvironmentFactory(FolderOf(c.folder))(L"C:\\data", done.Get());
    ASSERT_TRUE(failure.has_value()) << c.folder;
    EXPECT_EQ(failure->Fault, c.fault) << c.folder;
    EXPECT_TRUE(FAILED(failure->Code));
    EXPECT_EQ(called, 0);
  }
}

TEST(LoaderEnvironmentFactory, TheSdksLoaderFindsNoRuntimeHere) {
  // Where a WebView2 runtime is installed this would start a real browser.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string folder = testing::MakeTempFolder("skelmar-loader-");
  fs::copy_file(SKELMAR_WEBVIEW2_LOADER_PATH, fs::path(folder) / "WebView2Loader.dll");
  // The copy is loaded directly only to ask whether a runtime is installed.
  HMODULE loader = LoadLibraryW((fs::path(folder) / "WebView2Loader.dll").wstring().c_str());
  ASSERT_NE(loader, nullptr);
  using TVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);
  auto version = reinterpret_cast<TVersion>(
      reinterpret_cast<void*>(GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")));
  ASSERT_NE(version, nullptr);
  LPWSTR installed = nullptr;
  // A successful call with a non-null string means a runtime exists, and creation would then
  // succeed, so the test is skipped. The string is freed with CoTaskMemFree first.
  if (SUCCEEDED(version(nullptr, &installed)) && installed) {
    CoTaskMemFree(installed);
    GTEST_SKIP() << "a WebView2 runtime is installed";
  }

  int called = 0;
  auto done = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [&called](HRESULT, ICoreWebView2Environment*) -> HRESULT {
        ++called;
        return S_OK;
      });
  const std::string data = testing::MakeTempFolder("skelmar-loader-data-");
  const auto failure = LoaderEnvironmentFactory(FolderOf(folder))(fs::path(data).wstring(), done.Get());
  ASSERT_TRUE(failure.has_value());
  // Without a runtime, creation fails synchronously with file-not-found, which is classified as
  // RuntimeMissing.
  EXPECT_EQ(failure->Fault, TBrowserFault::RuntimeMissing);
  EXPECT_EQ(failure->Code, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(called, 0);
}

}  // namespace
}  // namespace brenwick
