# Shared build settings: warnings for our own targets, sanitizers, test helper.
find_package(Threads REQUIRED)

# Our own code builds warning-free; third-party headers (RapidJSON, GLib, GTK,
# WebKit, GoogleTest) come from system include folders and are not checked.
add_library(skelmar_warnings INTERFACE)
if(NOT MSVC)
  target_compile_options(skelmar_warnings INTERFACE -Wall -Wextra -Werror)
endif()

if(SKELMAR_SANITIZE)
  add_compile_options(-fsanitize=${SKELMAR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${SKELMAR_SANITIZE})
endif()

# skelmar_add_test(NAME SOURCES... [LIBS ...] [ARGS ...] [TIMEOUT s])
# One test executable per area, run by CTest as one test (under Wine in the
# Windows build). Without a TIMEOUT a test may take five minutes; under Wine
# one, where most end within half a minute even on a loaded machine.
function(skelmar_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SKELMAR_TEST_BIN_DIR})
  target_link_libraries(${name} PRIVATE skelmar_warnings GTest::gtest GTest::gtest_main ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
  if(T_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  elseif(WIN32)
    set_tests_properties(${name} PROPERTIES TIMEOUT 60)
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  endif()
endfunction()
