/*
 * Loads the WebView2 loader library on demand and creates a browser environment through it,
 * reporting any failure that is known at once. Every copy of the returned factory shares one
 * TLoader through a shared_ptr, so the library is loaded and its entry point looked up only on the
 * first call that succeeds. Load failures are sorted into a missing or an unusable loader from the
 * Win32 error. A failing creation HRESULT is passed to ClassifyCreationFailure.
 */
#include "shell/win32/webview2_loader.h"

#include <memory>

namespace brenwick {

namespace {

using TCreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                                    ICoreWebView2EnvironmentOptions* options,
                                                    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);

struct TLoader {
  std::wstring Path;
  HMODULE Module = nullptr;
  TCreateEnvironment Create = nullptr;
};

std::optional<TBrowserFailure> Load(TLoader& loader) {
  // Once Create is set, later calls do nothing. If only the lookup failed, Module stays set, so
  // the next call skips loading and retries only GetProcAddress.
  if (loader.Create) return std::nullopt;
  if (!loader.Module) {
    loader.Module = LoadLibraryExW(loader.Path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!loader.Module) {
      const DWORD error = GetLastError();
      // File, module or path not found means LoaderMissing; any other error, such as a file that
      // is not a valid library, means LoaderUnusable.
      const bool missing =
          error == ERROR_MOD_NOT_FOUND || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
      return TBrowserFailure{missing ? TBrowserFault::LoaderMissing : TBrowserFault::LoaderUnusable,
                             HRESULT_FROM_WIN32(error)};
    }
  }
  loader.Create = reinterpret_cast<TCreateEnvironment>(
      reinterpret_cast<void*>(GetProcAddress(loader.Module, "CreateCoreWebView2EnvironmentWithOptions")));
  if (!loader.Create) return TBrowserFailure{TBrowserFault::LoaderUnusable, HRESULT_FROM_WIN32(GetLastError())};
  return std::nullopt;
}

}  // namespace

TEnvironmentFactory LoaderEnvironmentFactory(std::wstring folder) {
  auto loader = std::make_shared<TLoader>();
  // The folder is joined to the name directly, so it must end with a separator.
  loader->Path = std::move(folder) + kLoaderFileName;
  return [loader](const std::wstring& dataFolder,
                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) -> std::optional<TBrowserFailure> {
    if (auto failure = Load(*loader)) return failure;
    // No options object: the defaults serve, and the options class would
    // need WRL, which mingw-w64 lacks.
    const HRESULT result = loader->Create(nullptr, dataFolder.c_str(), nullptr, done);
    if (FAILED(result)) return ClassifyCreationFailure(result);
    return std::nullopt;
  };
}

}  // namespace brenwick
