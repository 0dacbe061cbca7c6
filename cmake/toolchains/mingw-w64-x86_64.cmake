# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the -posix compilers,
# whose std::thread and std::mutex JUCE needs). Programs the build runs (juceaide,
# the turtle writer) are found on the Linux host; libraries and headers only in
# MinGW's root and in the codec prefix that scripts/windows-deps.sh fills
# (VANTREL_WINDOWS_DEPS, passed by make windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
if(DEFINED ENV{VANTREL_WINDOWS_DEPS})
    list(APPEND CMAKE_FIND_ROOT_PATH "$ENV{VANTREL_WINDOWS_DEPS}")
endif()
if(VANTREL_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH "${VANTREL_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Windows programs built here run under Wine (try_run, tests).
find_program(VANTREL_WINE64 NAMES wine64 wine)
if(VANTREL_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTREL_WINE64})
endif()

# Debian's JUCE is a package of the build machine, under its own library folder,
# which a cross build does not search.
if(NOT JUCE_DIR)
    file(GLOB vantrel_host_juce LIST_DIRECTORIES true /usr/lib/*-linux-gnu/cmake/JUCE-*)
    if(vantrel_host_juce)
        list(GET vantrel_host_juce 0 vantrel_host_juce)
        set(JUCE_DIR "${vantrel_host_juce}" CACHE PATH "Debian's JUCE package configuration")
    endif()
endif()
