# Shared build settings: the warnings every target of ours compiles with, the sanitizer
# switch, and the helper that registers a Qt Test executable with CTest.

add_library(ondrivel_warnings INTERFACE)
target_compile_options(ondrivel_warnings INTERFACE -Wall -Wextra -Wpedantic)

if(ENABLE_SANITIZERS)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

set(ONDRIVEL_TEST_ENV
    "QT_QPA_PLATFORM=offscreen"
    "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime"
    "ONDRIVEL_FIXTURES=${PROJECT_SOURCE_DIR}/tests/data"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/xdg-runtime")

# ondrivel_add_qt_test(NAME SOURCES src... LIBS lib... [TIMEOUT seconds])
function(ondrivel_add_qt_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test ondrivel_warnings)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "${ONDRIVEL_TEST_ENV}")
endfunction()
