# What the Windows build (cross-built with MinGW-w64, make windows) links: every
# program and plug-in statically, so that they need nothing beyond Windows' own
# DLLs; and the codec libraries, static MinGW libraries in the prefix that
# scripts/windows-deps.sh builds (VANTREL_WINDOWS_DEPS), with Debian's static
# MinGW zlib.

add_link_options(-static -static-libgcc -static-libstdc++)

set(VANTREL_WINDOWS_DEPS "$ENV{VANTREL_WINDOWS_DEPS}" CACHE PATH "Prefix holding the Windows codec libraries (scripts/windows-deps.sh)")
if(NOT VANTREL_WINDOWS_DEPS OR NOT EXISTS "${VANTREL_WINDOWS_DEPS}/include/FLAC/all.h")
    message(FATAL_ERROR "The Windows build needs its codec libraries: run scripts/windows-deps.sh and pass "
                        "its prefix as VANTREL_WINDOWS_DEPS (make windows does both).")
endif()

add_library(vantrel_windows_codecs INTERFACE)
# Linked in this order: each library before the ones it uses.
foreach(name IN ITEMS vorbisenc vorbisfile vorbis ogg FLAC png16 jpeg)
    set(file "${VANTREL_WINDOWS_DEPS}/lib/lib${name}.a")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "${file} is missing: run scripts/windows-deps.sh again")
    endif()
    target_link_libraries(vantrel_windows_codecs INTERFACE "${file}")
endforeach()
find_library(VANTREL_WINDOWS_ZLIB NAMES libz.a REQUIRED) # not libz.dll.a
target_link_libraries(vantrel_windows_codecs INTERFACE "${VANTREL_WINDOWS_ZLIB}")
target_include_directories(vantrel_windows_codecs SYSTEM INTERFACE "${VANTREL_WINDOWS_DEPS}/include")
# FLAC's headers would otherwise declare its functions as imported from a DLL.
target_compile_definitions(vantrel_windows_codecs INTERFACE FLAC__NO_DLL)
