#include "tools/render/OutputFile.h"

#include "tools/render/SystemCalls.h"

#include <atomic>
#include <filesystem>

namespace vrender
{

juce::File followLinks (const juce::File& file)
{
    namespace fs = std::filesystem;
    fs::path path = system::toPath (file);

    // A chain of links ends at a file or a missing name; 40 steps is the system's own limit.
    for (int step = 0; step < 40; ++step)
    {
        std::error_code error;
        if (! fs::is_symlink (fs::symlink_status (path, error)) || error)
            break;

        const auto next = fs::read_symlink (path, error);
        if (error)
            break;

        path = (next.is_absolute() ? next : path.parent_path() / next).lexically_normal();
    }

    return system::fromPath (path);
}

Status checkOutputPath (const juce::File& file, const juce::String& label)
{
    const auto quoted = label + " '" + file.getFullPathName() + "'";
    const auto destination = followLinks (file);

    if (destination.isDirectory())
        return Status::io (quoted + " is a directory");

    const auto directory = destination.getParentDirectory();
    if (! directory.isDirectory())
        return Status::io (quoted + ": directory '" + directory.getFullPathName() + "' does not exist");

    if (! directory.hasWriteAccess())
        return Status::io (quoted + ": directory '" + directory.getFullPathName() + "' is not writable");

    if (destination.existsAsFile() && system::isReadOnly (destination))
        return Status::io (quoted + " is read-only and was left as it is; make it writable or choose another name");

    return Status::success();
}

namespace
{
    // "12ab-3": this process and a count, so that renders on several threads never pick the same name.
    juce::String temporarySuffix()
    {
        static std::atomic<juce::uint32> count { 0 };
        return juce::String::toHexString (system::processId()) + "-" + juce::String (count.fetch_add (1));
    }
} // namespace

PendingFile::PendingFile (const juce::File& target)
    : targetFile (target),
      destinationFile (followLinks (target)),
      temporaryFile (destinationFile.getParentDirectory().getNonexistentChildFile (
          "." + destinationFile.getFileNameWithoutExtension() + ".partial-" + temporarySuffix(), destinationFile.getFileExtension(), false))
{}

PendingFile::~PendingFile()
{
    if (! committed)
        temporaryFile.deleteFile();
}

std::unique_ptr<juce::FileOutputStream> PendingFile::openStream (Status& status) const
{
    auto stream = std::make_unique<juce::FileOutputStream> (temporaryFile);

    if (stream->failedToOpen())
    {
        status = Status::io ("cannot write '" + targetFile.getFullPathName() + "': " + stream->getStatus().getErrorMessage());
        return {};
    }

    stream->setPosition (0);
    stream->truncate();
    status = Status::success();
    return stream;
}

Status PendingFile::write (const juce::MemoryBlock& data) const
{
    Status status;
    auto stream = openStream (status);
    if (stream == nullptr)
        return status;

    const bool written = stream->write (data.getData(), data.getSize());
    stream->flush();

    if (! written || stream->getStatus().failed())
        return Status::io ("cannot write '" + targetFile.getFullPathName() + "': " + stream->getStatus().getErrorMessage());

    return Status::success();
}

Status PendingFile::commit()
{
    // The replacement keeps what the owner chose for the old file, and a reader sees
    // the old file or the new one, never a mix.
    if (const auto error = system::replaceFile (temporaryFile, destinationFile); error.isNotEmpty())
        return Status::io ("cannot replace '" + targetFile.getFullPathName() + "': " + error);

    committed = true;
    return Status::success();
}

bool CreatedFolders::make (const juce::File& folder)
{
    std::vector<juce::File> missing;
    for (auto f = folder; ! f.exists() && f != f.getParentDirectory(); f = f.getParentDirectory())
        missing.push_back (f);

    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    {
        if (! it->createDirectory())
            return false;
        made.push_back (*it);
    }

    return folder.isDirectory();
}

void CreatedFolders::removeEmpty()
{
    // Made parents first, so the reverse order visits children before their parents.
    // A folder is removed only when empty.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        system::removeFolderIfEmpty (*it);
    made.clear();
}

} // namespace vrender
