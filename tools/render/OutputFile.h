#pragma once

// Writing an output file safely: the content goes to a hidden temporary file that
// replaces the target only when it is complete. A symbolic link is written
// through to its target (the link stays a link), the file keeps its permissions,
// and a read-only file is refused rather than replaced.

#include "tools/render/Status.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace vrender
{

/** The file an output path really names: symbolic links followed to their final
    target (which may not exist yet). Other paths are returned as they are. */
juce::File followLinks (const juce::File& file);

/** Whether the output can be written: it is no directory, its (link-resolved)
    folder exists and is writable, and an existing file there is not read-only.
    `label` names the output in the message ("OUT", "--plot"). */
Status checkOutputPath (const juce::File& file, const juce::String& label);

/** A file written under a hidden temporary name beside its destination and renamed
    over it by commit(). Destroyed uncommitted, it deletes the temporary file and
    leaves the destination as it was. */
class PendingFile
{
public:
    explicit PendingFile (const juce::File& target);
    ~PendingFile();

    /** The path as given (for messages). */
    const juce::File& target() const noexcept { return targetFile; }
    /** Where the content goes: the target with links followed. */
    const juce::File& destination() const noexcept { return destinationFile; }
    const juce::File& temporary() const noexcept { return temporaryFile; }

    /** A stream on the temporary file (truncated), or null with an error naming the target. */
    std::unique_ptr<juce::FileOutputStream> openStream (Status& status) const;

    /** Writes the whole block to the temporary file. */
    Status write (const juce::MemoryBlock& data) const;

    /** Gives the temporary file the destination's permissions (if it exists) and
        renames it over the destination in one step. */
    Status commit();

private:
    juce::File targetFile;
    juce::File destinationFile;
    juce::File temporaryFile;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (PendingFile)
};

/** The folders a run made for its outputs, so that it can take back those it leaves
    empty: a batch that fails or is interrupted leaves no empty folders behind. Used
    from one thread. */
class CreatedFolders
{
public:
    /** Makes the folder and its missing parents, remembering the ones it made.
        False when the folder cannot be made. */
    bool make (const juce::File& folder);

    /** Removes the folders it made that are empty, the deepest first. */
    void removeEmpty();

private:
    std::vector<juce::File> made;
};

} // namespace vrender
