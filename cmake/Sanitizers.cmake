# Sanitizer and fuzzing builds (clang). Each goes into a build directory of its
# own (scripts/sanitize.sh): every file, JUCE's included, is compiled with the
# same instrumentation, so that reports inside the framework are seen too.
#
#   VANTREL_SANITIZE=address,undefined   the test suite under ASan + UBSan
#   VANTREL_SANITIZE=thread              the concurrency test under TSan
#   VANTREL_FUZZ=ON                       also coverage for libFuzzer and the fuzz targets

set(VANTREL_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread (clang)")
option(VANTREL_FUZZ "Build the libFuzzer targets (with VANTREL_SANITIZE=address,undefined)" OFF)

if(VANTREL_SANITIZE OR VANTREL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VANTREL_SANITIZE and VANTREL_FUZZ need clang (CMAKE_CXX_COMPILER=clang++)")
    endif()

    # Optimised enough to run the suite quickly, with frames and lines for the reports.
    add_compile_options(-O1 -g1 -fno-omit-frame-pointer)

    if(VANTREL_SANITIZE)
        add_compile_options(-fsanitize=${VANTREL_SANITIZE})
        add_link_options(-fsanitize=${VANTREL_SANITIZE})
    endif()

    # The fuzz targets' coverage, compiled into everything; the targets themselves
    # link libFuzzer's main (tests/fuzz).
    if(VANTREL_FUZZ)
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
endif()
