#include "tools/render/SystemCalls.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrender::system
{

juce::StringArray commandLineArguments (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    return arguments;
}

void prepareConsole() {}

namespace
{
    void (*recorder) (int) noexcept = nullptr;

    void onSignal (int signalNumber)
    {
        if (recorder != nullptr)
            recorder (signalNumber);
    }
} // namespace

void installInterruptionHandler (void (*record) (int) noexcept)
{
    recorder = record;
    struct sigaction action
    {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    // Every signal is recorded, none ends the program at once: a signal is often sent
    // twice (to the process and to its group, as `timeout` does), and the renderer
    // stops within a block anyway.
    action.sa_flags = SA_RESTART;
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

bool isTerminal (std::FILE* stream)
{
    return stream != nullptr && ::isatty (::fileno (stream)) != 0;
}

int terminalWidth (std::FILE* stream)
{
    winsize size {};
    if (stream != nullptr && ::ioctl (::fileno (stream), TIOCGWINSZ, &size) == 0 && size.ws_col >= 20)
        return size.ws_col;
    return 80;
}

int processId()
{
    return static_cast<int> (::getpid());
}

std::filesystem::path toPath (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

juce::File fromPath (const std::filesystem::path& path)
{
    return juce::File (juce::String::fromUTF8 (path.string().c_str()));
}

// Root may write anything, so the mode bits are what say that the owner meant the
// file to stay as it is.
bool isReadOnly (const juce::File& file)
{
    struct stat info
    {};
    const auto path = file.getFullPathName().toRawUTF8();
    if (::stat (path, &info) != 0)
        return false;
    return (info.st_mode & 0222) == 0 || ::access (path, W_OK) != 0;
}

juce::String replaceFile (const juce::File& temporaryFile, const juce::File& destinationFile)
{
    const auto temporary = temporaryFile.getFullPathName();
    const auto destination = destinationFile.getFullPathName();

    // The owner and group are set where this user may (silently kept otherwise).
    struct stat existing
    {};
    if (::stat (destination.toRawUTF8(), &existing) == 0)
    {
        if (::chmod (temporary.toRawUTF8(), existing.st_mode & 07777) != 0)
            return std::strerror (errno);

        [[maybe_unused]] const int group = ::chown (temporary.toRawUTF8(), static_cast<uid_t> (-1), existing.st_gid);
        [[maybe_unused]] const int owner = ::chown (temporary.toRawUTF8(), existing.st_uid, static_cast<gid_t> (-1));
    }

    if (std::rename (temporary.toRawUTF8(), destination.toRawUTF8()) != 0)
        return std::strerror (errno);

    return {};
}

void removeFolderIfEmpty (const juce::File& folder)
{
    ::rmdir (folder.getFullPathName().toRawUTF8()); // refuses a folder that is not empty
}

} // namespace vrender::system
