#pragma once

// The few things the renderer asks of the operating system: its arguments, the
// console, Ctrl-C, the process id, file-system paths and the one-step replacement
// of a file. One implementation for POSIX systems (SystemCallsPosix.cpp) and one
// for Windows (SystemCallsWindows.cpp), which passes every path to the system as
// wide characters so that any Unicode file name works.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <filesystem>

namespace vrender::system
{

/** The program's arguments after its name, as text (on Windows read from the
    wide-character command line, whatever the console's code page). */
juce::StringArray commandLineArguments (int argc, char* argv[]);

/** Makes the console show UTF-8 text and the progress bar's control sequences
    (Windows); nothing elsewhere. */
void prepareConsole();

/** Has `record` called with SIGINT for Ctrl-C and SIGTERM for a request to end
    (SIGTERM; on Windows Ctrl-Break or the console closing), instead of the
    program ending at once. `record` must be safe to call from a signal handler. */
void installInterruptionHandler (void (*record) (int) noexcept);

/** Whether the stream is a terminal (a console), and its width in columns (80 when unknown). */
bool isTerminal (std::FILE* stream);
int terminalWidth (std::FILE* stream);

int processId();

/** A file's path for std::filesystem, and back, without losing any character. */
std::filesystem::path toPath (const juce::File& file);
juce::File fromPath (const std::filesystem::path& path);

/** Whether an existing file is read-only: by its mode or attribute, or (POSIX) not
    writable by this user. */
bool isReadOnly (const juce::File& file);

/** Puts `temporary` in place of `destination` in one step (a reader sees the old
    file or the new one, never a mix), keeping what the owner chose for an existing
    destination where the system has it (mode, owner, group). An empty string on
    success, else what went wrong. */
juce::String replaceFile (const juce::File& temporary, const juce::File& destination);

/** Removes the folder if it is empty; leaves it otherwise. */
void removeFolderIfEmpty (const juce::File& folder);

} // namespace vrender::system
