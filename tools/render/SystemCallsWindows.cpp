/*
 * Windows side of the system calls: every path passes through wide() as a UTF-16 string to the
 * wide-character system functions, and lastErrorText turns failures of those calls into text.
 * handleOf maps a C stream to its handle, which the console preparation, the terminal test and the
 * width all query. The console control handler runs on a thread of its own and forwards events, as
 * signal numbers, to the recorder that installInterruptionHandler stores before registering it.
 */
#include "tools/render/SystemCalls.h"

#include <csignal>
#include <string>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

namespace vrender::system
{

namespace
{
    // The path as UTF-16 (JUCE's wide characters on Windows), held by a string of its own.
    std::wstring wide (const juce::File& file)
    {
        // Copied into a std::wstring of its own so that the characters outlive the temporary
        // juce::String.
        return std::wstring (file.getFullPathName().toWideCharPointer());
    }

    juce::String lastErrorText()
    {
        // Read first, before any other call can overwrite the thread's last error.
        const auto code = ::GetLastError();
        wchar_t* text = nullptr;
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the message and stores its
        // address in text, hence the pointer-to-pointer cast; the buffer is then freed with
        // LocalFree.
        const auto length = ::FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                              nullptr, code, 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);
        // trim drops the line break the system message ends with. When there is no message, the
        // numeric code is shown instead.
        juce::String message = length > 0 ? juce::String (text, length).trim() : "error " + juce::String ((int) code);
        ::LocalFree (text);
        return message;
    }

    HANDLE handleOf (std::FILE* stream)
    {
        // _get_osfhandle gives -1 for a stream without a handle, which equals
        // INVALID_HANDLE_VALUE.
        return stream != nullptr ? reinterpret_cast<HANDLE> (::_get_osfhandle (::_fileno (stream))) : INVALID_HANDLE_VALUE;
    }
} // namespace

juce::StringArray commandLineArguments (int, char*[])
{
    juce::StringArray arguments;
    int count = 0;
    // argc and argv are ignored here. Index 0, the program, is skipped, and a failed split gives
    // no arguments.
    if (auto** words = ::CommandLineToArgvW (::GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (words[i]));
        ::LocalFree (words);
    }
    return arguments;
}

void prepareConsole()
{
    ::SetConsoleOutputCP (CP_UTF8);

    for (auto* stream : { stdout, stderr })
    {
        const auto handle = handleOf (stream);
        DWORD mode = 0;
        // GetConsoleMode fails on a redirected stream, so only real consoles get virtual-terminal
        // processing, added to the modes they already have.
        if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode (handle, &mode))
            ::SetConsoleMode (handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

namespace
{
    void (*recorder) (int) noexcept = nullptr;

    // Runs on a thread of its own. Ctrl-C and Ctrl-Break are answered at once; when
    // the console closes (or the session ends) the system ends the program as soon
    // as this returns, so it gives the renderer time to remove its partial files.
    BOOL WINAPI onConsoleEvent (DWORD event)
    {
        // Without a recorder, returning FALSE passes the event on to the next handler.
        if (recorder == nullptr)
            return FALSE;

        // Ctrl-C becomes SIGINT; Ctrl-Break, close, logoff and shutdown all become SIGTERM.
        recorder (event == CTRL_C_EVENT ? SIGINT : SIGTERM);

        if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
            ::Sleep (4000);

        return TRUE;
    }
} // namespace

void installInterruptionHandler (void (*record) (int) noexcept)
{
    recorder = record;
    ::SetConsoleCtrlHandler (onConsoleEvent, TRUE);
}

bool isTerminal (std::FILE* stream)
{
    DWORD mode = 0;
    const auto handle = handleOf (stream);
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode (handle, &mode) != 0;
}

int terminalWidth (std::FILE* stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info {};
    const auto handle = handleOf (stream);
    if (handle != INVALID_HANDLE_VALUE && ::GetConsoleScreenBufferInfo (handle, &info))
    {
        // This is the width of the visible window, not of the whole screen buffer; a width under
        // 20 columns falls back to 80.
        const int width = info.srWindow.Right - info.srWindow.Left + 1;
        if (width >= 20)
            return width;
    }
    return 80;
}

int processId()
{
    return static_cast<int> (::GetCurrentProcessId());
}

std::filesystem::path toPath (const juce::File& file)
{
    return std::filesystem::path (wide (file));
}

juce::File fromPath (const std::filesystem::path& path)
{
    return juce::File (juce::String (path.wstring().c_str()));
}

bool isReadOnly (const juce::File& file)
{
    const auto attributes = ::GetFileAttributesW (wide (file).c_str());
    // A file whose attributes cannot be read counts as not read-only.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

juce::String replaceFile (const juce::File& temporary, const juce::File& destination)
{
    // Replaces an existing destination and returns only after the move has been written through to
    // disk.
    if (! ::MoveFileExW (wide (temporary).c_str(), wide (destination).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastErrorText();
    return {};
}

void removeFolderIfEmpty (const juce::File& folder)
{
    ::RemoveDirectoryW (wide (folder).c_str()); // refuses a folder that is not empty
}

} // namespace vrender::system
