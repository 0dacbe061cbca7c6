// Writing outputs: a read-only file is refused and left alone, a replaced file
// keeps its permissions, a symbolic link is written through to its target, and a
// float WAV carries the header every reader takes without a warning.

#include "RenderTestSupport.h"

#include "tools/render/AudioOutput.h"
#include "tools/render/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace rendertest;

namespace
{
mode_t modeOf (const juce::File& file)
{
    struct stat info
    {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_mode & 07777;
}

bool isLink (const juce::File& file)
{
    struct stat info
    {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

class OutputFileTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        writeWav (file ("in.wav"), testSignal (2, 2000, 48000.0), 48000.0);
    }

    vrender::RenderResult renderTo (const juce::File& output) { return render ({ path ("in.wav"), output.getFullPathName(), "-q" }); }
};
} // namespace

TEST_F (OutputFileTest, RefusesAReadOnlyOutputAndLeavesIt)
{
    const auto out = file ("out.wav");
    out.replaceWithText ("keep me");
    ASSERT_EQ (::chmod (out.getFullPathName().toRawUTF8(), 0444), 0);

    const auto result = renderTo (out);
    EXPECT_EQ (result.status.exitCode, vrender::kExitIo);
    EXPECT_TRUE (result.status.message.contains ("read-only")) << result.status.message;
    EXPECT_EQ (out.loadFileAsString(), "keep me");
    EXPECT_EQ (modeOf (out), 0444u);
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles, "*"), 2); // no temporary file left

    // A read-only plot or saved state is refused the same way, before anything is written.
    file ("levels.png").replaceWithText ("keep me too");
    ::chmod (file ("levels.png").getFullPathName().toRawUTF8(), 0444);
    const auto withPlot = render ({ path ("in.wav"), path ("fresh.wav"), "--plot", path ("levels.png") });
    EXPECT_TRUE (withPlot.status.message.contains ("--plot")) << withPlot.status.message;
    EXPECT_FALSE (file ("fresh.wav").exists());
}

TEST_F (OutputFileTest, AReplacedFileKeepsItsPermissions)
{
    for (const mode_t mode : { mode_t (0600), mode_t (0640), mode_t (0664) })
    {
        const auto out = file ("out.flac");
        out.replaceWithText ("old");
        ASSERT_EQ (::chmod (out.getFullPathName().toRawUTF8(), mode), 0);

        ASSERT_TRUE (renderTo (out).status.ok());
        EXPECT_EQ (modeOf (out), mode);
        EXPECT_NE (out.loadFileAsString(), "old");
    }

    // A new file gets the usual mode for new files.
    const auto fresh = file ("fresh.wav");
    const auto mask = ::umask (0);
    ::umask (mask);
    ASSERT_TRUE (renderTo (fresh).status.ok());
    EXPECT_EQ (modeOf (fresh), 0666u & ~mask);
}

TEST_F (OutputFileTest, WritesThroughASymbolicLinkToItsTarget)
{
    ASSERT_TRUE (file ("takes").createDirectory());
    const auto target = file ("takes/final.wav");
    target.replaceWithText ("old take");
    ::chmod (target.getFullPathName().toRawUTF8(), 0640);

    const auto link = file ("current.wav");
    ASSERT_EQ (::symlink ("takes/final.wav", link.getFullPathName().toRawUTF8()), 0);
    const auto chained = file ("latest.wav"); // a link to the link
    ASSERT_EQ (::symlink ("current.wav", chained.getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (renderTo (chained).status.ok());
    EXPECT_TRUE (isLink (link));
    EXPECT_TRUE (isLink (chained));
    EXPECT_EQ (readAudio (target).buffer.getNumSamples(), 2000);
    EXPECT_EQ (modeOf (target), 0640u);

    // A link to a file not yet there: the target is created.
    ASSERT_EQ (::symlink ("takes/next.wav", file ("next.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (renderTo (file ("next.wav")).status.ok());
    EXPECT_TRUE (isLink (file ("next.wav")));
    EXPECT_EQ (readAudio (file ("takes/next.wav")).buffer.getNumSamples(), 2000);

    // A link that points at the input is the input.
    ASSERT_EQ (::symlink ("in.wav", file ("alias.wav").getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (renderTo (file ("alias.wav")).status.exitCode, vrender::kExitUsage);
}

TEST_F (OutputFileTest, FloatWavHasAnExtendedFormatChunkAndAFactChunk)
{
    const auto out = file ("float.wav");
    ASSERT_TRUE (renderTo (out).status.ok());

    const auto bytes = contents (out);
    const auto* b = static_cast<const char*> (bytes.getData());
    ASSERT_GT (bytes.getSize(), 104u);
    EXPECT_EQ (juce::String (b + 12, 4), "fmt ");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 16), 18u);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + 20), 3); // IEEE float
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + 36), 0); // no extension bytes
    EXPECT_EQ (juce::String (b + 38, 4), "fact");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 46), 2000u); // frames
    EXPECT_EQ (juce::String (b + 50, 4), "JUNK");
    EXPECT_EQ (juce::String (b + 96, 4), "data");

    // JUCE and sox read it back, sox without a warning.
    const auto written = readAudio (out);
    EXPECT_EQ (written.buffer.getNumSamples(), 2000);
    EXPECT_TRUE (written.isFloat);

    juce::ChildProcess sox;
    ASSERT_TRUE (sox.start (juce::StringArray { "sox", "--info", out.getFullPathName() },
                            juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut))
        << "sox is missing; scripts/setup.sh installs it";
    const auto said = sox.readAllProcessOutput();
    EXPECT_FALSE (said.containsIgnoreCase ("warn")) << said;
    EXPECT_TRUE (said.contains ("32-bit Floating Point PCM")) << said;
}
