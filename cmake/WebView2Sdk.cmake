# The WebView2 SDK for the Windows window: the NuGet package
# Microsoft.Web.WebView2 at one pinned version. `dotnet restore` downloads it
# into the build tree through a download-only project; its .nupkg must match
# the SHA-512 below, and the files the build uses are unpacked from that
# checked .nupkg itself. Nothing of it is committed. A build tree that holds
# the unpacked files of this version and hash skips all of it.
#
# skelmar_webview2_sdk() sets, in the caller's scope:
#   SKELMAR_WEBVIEW2_INCLUDE_DIR   the folder of WebView2.h
#   SKELMAR_WEBVIEW2_SHIM_DIR      the folder of the EventToken.h it includes
#   SKELMAR_WEBVIEW2_LOADER        the x64 WebView2Loader.dll
#   SKELMAR_WEBVIEW2_LICENSE       the SDK's LICENSE.txt
#   SKELMAR_WEBVIEW2_NOTICE        the SDK's NOTICE.txt
set(SKELMAR_WEBVIEW2_VERSION 1.0.4314.35)
set(SKELMAR_WEBVIEW2_SHA512
    70e6a256a3f7066407327c46a59cc034cdb6b545e0c9cae2b322478c818dcc868cb26f225e3ecac7e71e620f916d8c09b734f4d3da9f7054e872f54b63e7a433)

function(skelmar_webview2_sdk)
  set(root ${CMAKE_BINARY_DIR}/webview2-sdk)
  set(unpacked ${root}/${SKELMAR_WEBVIEW2_VERSION})
  set(stamp ${unpacked}/.verified-sha512)
  set(files build/native/include/WebView2.h build/native/x64/WebView2Loader.dll LICENSE.txt NOTICE.txt)

  set(verified "")
  if(EXISTS ${stamp})
    file(READ ${stamp} verified)
  endif()
  if(NOT verified STREQUAL SKELMAR_WEBVIEW2_SHA512)
    set(packages ${root}/packages)
    set(package_dir ${packages}/microsoft.web.webview2/${SKELMAR_WEBVIEW2_VERSION})
    set(nupkg ${package_dir}/microsoft.web.webview2.${SKELMAR_WEBVIEW2_VERSION}.nupkg)
    if(NOT EXISTS ${nupkg})
      find_program(SKELMAR_DOTNET dotnet)
      if(NOT SKELMAR_DOTNET)
        message(FATAL_ERROR "The Windows window needs the WebView2 SDK, which is restored with the .NET SDK "
                            "(dotnet); dotnet is not on PATH.")
      endif()
      execute_process(COMMAND ${SKELMAR_DOTNET} --version OUTPUT_VARIABLE dotnet_version
                      OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
      if(NOT status EQUAL 0 OR NOT dotnet_version MATCHES "^([0-9]+)\\.")
        message(FATAL_ERROR "dotnet --version failed: ${dotnet_version}")
      endif()
      set(SKELMAR_DOTNET_FRAMEWORK net${CMAKE_MATCH_1}.0)
      configure_file(${CMAKE_SOURCE_DIR}/cmake/webview2-restore.csproj.in ${root}/restore/webview2-restore.csproj
                     @ONLY)
      message(STATUS "Restoring Microsoft.Web.WebView2 ${SKELMAR_WEBVIEW2_VERSION} with dotnet")
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
                DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
                ${SKELMAR_DOTNET} restore webview2-restore.csproj --packages ${packages}
        WORKING_DIRECTORY ${root}/restore
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
      if(NOT status EQUAL 0 OR NOT EXISTS ${nupkg})
        message(FATAL_ERROR "Restoring Microsoft.Web.WebView2 ${SKELMAR_WEBVIEW2_VERSION} failed:\n${output}")
      endif()
    endif()
    file(SHA512 ${nupkg} actual)
    if(NOT actual STREQUAL SKELMAR_WEBVIEW2_SHA512)
      # Not kept: the next build downloads it again.
      file(REMOVE_RECURSE ${package_dir})
      message(FATAL_ERROR "Microsoft.Web.WebView2 ${SKELMAR_WEBVIEW2_VERSION}: the package's SHA-512 is\n"
                          "  ${actual}\nnot the one kept in cmake/WebView2Sdk.cmake:\n"
                          "  ${SKELMAR_WEBVIEW2_SHA512}\nThe package was removed.")
    endif()
    file(REMOVE_RECURSE ${unpacked})
    file(ARCHIVE_EXTRACT INPUT ${nupkg} DESTINATION ${unpacked} PATTERNS ${files})
    foreach(f ${files})
      if(NOT EXISTS ${unpacked}/${f})
        message(FATAL_ERROR "Microsoft.Web.WebView2 ${SKELMAR_WEBVIEW2_VERSION} lacks ${f}")
      endif()
    endforeach()
    file(WRITE ${stamp} ${SKELMAR_WEBVIEW2_SHA512})
  endif()

  # WebView2.h includes "EventToken.h"; mingw-w64 ships that header in lower case.
  set(shim ${root}/shim)
  if(NOT EXISTS ${shim}/EventToken.h)
    file(WRITE ${shim}/EventToken.h "#include <eventtoken.h>\n")
  endif()

  set(SKELMAR_WEBVIEW2_INCLUDE_DIR ${unpacked}/build/native/include PARENT_SCOPE)
  set(SKELMAR_WEBVIEW2_SHIM_DIR ${shim} PARENT_SCOPE)
  set(SKELMAR_WEBVIEW2_LOADER ${unpacked}/build/native/x64/WebView2Loader.dll PARENT_SCOPE)
  set(SKELMAR_WEBVIEW2_LICENSE ${unpacked}/LICENSE.txt PARENT_SCOPE)
  set(SKELMAR_WEBVIEW2_NOTICE ${unpacked}/NOTICE.txt PARENT_SCOPE)
endfunction()
