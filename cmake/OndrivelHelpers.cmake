# Shared build settings: the warnings every target of ours compiles with, the sanitizer
# switch, and the helper that registers a Qt Test executable with CTest.

add_library(ondrivel_warnings INTERFACE)
target_compile_options(ondrivel_warnings INTERFACE -Wall -Wextra -Wpedantic)

if(ENABLE_SANITIZERS)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The distribution's hardening (fortified functions, stack protector, full RELRO with
# immediate binding) for every optimised build that is not a sanitizer or fuzz build, taken
# from dpkg-buildflags where it exists. The optimisation and debug flags stay the build
# type's; the file prefix map would only hide the sources from a debugger.
set(ONDRIVEL_HARDENED OFF)
option(ENABLE_HARDENING "Build with the distribution's hardening flags (dpkg-buildflags)" ON)
find_program(ONDRIVEL_DPKG_BUILDFLAGS dpkg-buildflags)
if(ENABLE_HARDENING AND ONDRIVEL_DPKG_BUILDFLAGS AND NOT ENABLE_SANITIZERS AND NOT ENABLE_FUZZ
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              "${ONDRIVEL_DPKG_BUILDFLAGS}" --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-O|^-g$|^-ffile-prefix-map=")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
    set(ONDRIVEL_HARDENING_${kind} "${flags}")
  endforeach()
  set(ONDRIVEL_HARDENED ON)
  message(STATUS "Hardening: ${ONDRIVEL_HARDENING_CPPFLAGS} ${ONDRIVEL_HARDENING_CXXFLAGS} ${ONDRIVEL_HARDENING_LDFLAGS}")
endif()

set(ONDRIVEL_TEST_ENV
    "QT_QPA_PLATFORM=offscreen"
    "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime"
    "ONDRIVEL_FIXTURES=${PROJECT_SOURCE_DIR}/tests/data"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
# Qt wants the runtime folder to be its owner's alone (0700), as the session's is, and warns
# on every start otherwise.
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/xdg-runtime")
file(CHMOD "${CMAKE_BINARY_DIR}/xdg-runtime" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# ondrivel_add_qt_test(NAME SOURCES src... LIBS lib... [TIMEOUT seconds])
# A source that is missing stops the configure, so a renamed test cannot drop out unseen.
function(ondrivel_add_qt_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  ondrivel_require_sources(${name} ${ARG_SOURCES})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test ondrivel_warnings)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "${ONDRIVEL_TEST_ENV}")
endfunction()

# ondrivel_require_sources(TEST file...): stops the configure when a file of the test is
# missing, and notes the files as registered for ondrivel_check_registered.
function(ondrivel_require_sources test)
  foreach(source ${ARGN})
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
      message(FATAL_ERROR "test ${test}: ${CMAKE_CURRENT_SOURCE_DIR}/${source} does not exist")
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY ONDRIVEL_REGISTERED_TESTS ${ARGN})
endfunction()

# ondrivel_check_registered(PATTERNS glob... [ALSO file...]): stops the configure when a
# file of this folder that matches the patterns belongs to no registered test (ALSO names
# those registered only in some builds). Called at the end of each tests folder; the glob
# is checked again at every build, so a new test file cannot be forgotten either.
function(ondrivel_check_registered)
  cmake_parse_arguments(ARG "" "" "PATTERNS;ALSO" ${ARGN})
  list(TRANSFORM ARG_PATTERNS PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  file(GLOB files RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" CONFIGURE_DEPENDS ${ARG_PATTERNS})
  get_property(registered DIRECTORY PROPERTY ONDRIVEL_REGISTERED_TESTS)
  list(APPEND registered ${ARG_ALSO})
  foreach(file ${files})
    if(NOT file IN_LIST registered)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${file} belongs to no registered test")
    endif()
  endforeach()
endfunction()
