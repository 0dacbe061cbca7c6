# Where JUCE comes from, and the one place that holds JUCE's configuration flags.
#
# By default the build uses the JUCE that Debian installs (find_package). Set
# VANTREL_JUCE_DIR to a JUCE checkout to build against that instead (the macOS
# and AAX builds use a newer JUCE).

set(VANTREL_JUCE_DIR "" CACHE PATH "A JUCE checkout to build against instead of the installed JUCE")
set(VANTREL_AAX_SDK_DIR "" CACHE PATH "Path to the AAX SDK; the AAX format is built when set")

if(VANTREL_JUCE_DIR)
    add_subdirectory("${VANTREL_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
else()
    find_package(JUCE CONFIG REQUIRED)
endif()

if(VANTREL_AAX_SDK_DIR)
    juce_set_aax_sdk_path("${VANTREL_AAX_SDK_DIR}")
endif()

# JUCE configuration: no web browser, no curl, no splash screen, strict settings;
# the Standalone app plays through ALSA or JACK (JUCE loads libjack when it runs,
# so the app starts without JACK installed; building needs JACK's headers).
add_library(vantrel_juce_config INTERFACE)
target_compile_definitions(vantrel_juce_config INTERFACE
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0)

# Debian's JUCE strips its bundled zlib, PNG, JPEG, FLAC and Ogg Vorbis code: the
# system libraries provide it (MP3 decoding is JUCE's own). The audio formats serve
# vantrel-render and the Standalone app; the VST3 and LV2 plug-ins never reference
# them, so the linker leaves the codecs out of those. On Linux they come from the
# system; for Windows they are static libraries built by scripts/windows-deps.sh.
if(WIN32)
    target_link_libraries(vantrel_juce_config INTERFACE vantrel_windows_codecs)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VANTREL_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
    target_link_libraries(vantrel_juce_config INTERFACE PkgConfig::VANTREL_CODECS)
endif()

# JUCE compiled as a plug-in host for the tests that load the built plug-in (the
# real-host tests on Linux, the Wine tests' VST3 host on Windows); each adds the
# hosting it needs (JUCE_PLUGINHOST_VST3, JUCE_PLUGINHOST_LV2).
set(VANTREL_JUCE_HOST_DEFINITIONS
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)

# JUCE's headers count as system headers for everything that uses the shared
# code: its own warnings (GCC 12 finds dangling pointers in juce_ListenerList.h
# in every module) are not ours to fix and would bury the project's.
set(vantrel_juce_include_dirs "")
foreach(juce_target IN ITEMS juce_core juce_vst3_headers juce_lilv_headers juce_ara_headers)
    if(TARGET ${juce_target})
        get_target_property(dirs ${juce_target} INTERFACE_INCLUDE_DIRECTORIES)
        if(dirs)
            list(APPEND vantrel_juce_include_dirs ${dirs})
        endif()
    endif()
endforeach()
target_include_directories(vantrel_juce_config SYSTEM INTERFACE ${vantrel_juce_include_dirs})

# JUCE's module sources (juce_gui_basics.cpp and the like) are compiled inside the
# targets that use them, and GCC reports what it finds in JUCE's headers when it
# inlines them there. Those files get -w; the project's own files keep every warning.
# Runs once every directory is configured, so that it reaches every target's sources.
get_target_property(vantrel_juce_modules_dir juce_core INTERFACE_INCLUDE_DIRECTORIES)
function(vantrel_silence_juce_sources)
    file(GLOB juce_sources "${vantrel_juce_modules_dir}/*/*.cpp" "${vantrel_juce_modules_dir}/juce_audio_plugin_client/*/*.cpp")
    set(directories "${CMAKE_SOURCE_DIR}")
    set(index 0)
    list(LENGTH directories count)
    while(index LESS count)
        list(GET directories ${index} directory)
        get_property(children DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${children})
        list(LENGTH directories count)
        math(EXPR index "${index} + 1")
    endwhile()
    set_source_files_properties(${juce_sources} DIRECTORY ${directories} PROPERTIES COMPILE_OPTIONS -w)
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL vantrel_silence_juce_sources)

# One warning policy for all of the project's own code (JUCE's own sources are
# silenced above): JUCE's recommended set, plus what has caught or would catch
# real faults here. VANTREL_WERROR (on in CI) turns every warning into an error.
option(VANTREL_WERROR "Treat warnings in the project's own code as errors" OFF)
# (The additions come after JUCE's set, whose -Wno-implicit-fallthrough they override.)
add_library(vantrel_warning_additions INTERFACE)
target_compile_options(vantrel_warning_additions INTERFACE
    -Wimplicit-fallthrough
    -Wnon-virtual-dtor
    "$<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond;-Wduplicated-branches;-Wlogical-op>"
    -Wformat=2
    $<$<BOOL:${VANTREL_WERROR}>:-Werror>)
add_library(vantrel_warnings INTERFACE)
target_link_libraries(vantrel_warnings INTERFACE juce::juce_recommended_warning_flags vantrel_warning_additions)
