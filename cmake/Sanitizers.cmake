# Sanitized builds and the libFuzzer targets.
#
# TALVO_SANITIZE builds every target with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer; the first report ends the process with a failure, so a test that
# triggers one fails. TALVO_BUILD_FUZZ needs clang: it turns TALVO_SANITIZE on, adds libFuzzer's
# coverage instrumentation to every library and builds the targets in fuzz/. Both share one
# build folder (scripts/test --sanitize, scripts/fuzz), so the project compiles once for both.
#
# Qt, SQLite and the other system libraries are not instrumented: their own memory errors go
# unseen, while leaks they report through our calls are checked against
# tests/sanitizers/lsan.supp.

if(TALVO_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TALVO_BUILD_FUZZ needs clang (libFuzzer): configure with "
                        "-DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(TALVO_SANITIZE ON CACHE BOOL "" FORCE)
endif()

set(TALVO_TEST_ENV "")
if(TALVO_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "TALVO_SANITIZE is for GCC and clang")
  endif()
  set(TALVO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_options(${TALVO_SANITIZER_FLAGS} -fno-omit-frame-pointer)
  add_link_options(${TALVO_SANITIZER_FLAGS})
  if(TALVO_BUILD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()

  # Every test (and fuzz smoke) runs with these; scripts/test and scripts/fuzz export the same.
  set(TALVO_LSAN_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp)
  set(TALVO_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:exitcode=23:strict_init_order=1:detect_stack_use_after_return=1"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:report_error_type=1"
    "LSAN_OPTIONS=suppressions=${TALVO_LSAN_SUPPRESSIONS}:print_suppressions=0")
endif()
