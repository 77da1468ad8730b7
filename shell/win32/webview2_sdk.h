// The WebView2 SDK's header as this program includes it. The header comes
// from the NuGet package restored into the build tree (cmake/WebView2Sdk.cmake);
// with mingw-w64 it needs the EventToken.h shim beside this file and carries
// MSVC pragmas that GCC does not know.
#pragma once

#include <windows.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunknown-pragmas"
#include "WebView2.h"
#pragma GCC diagnostic pop
