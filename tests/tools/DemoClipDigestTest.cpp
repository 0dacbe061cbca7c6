// The plug-in's output, bit for bit: the demonstration clip rendered through every
// factory preset at 44.1 and 96 kHz, plus a render with the parameters moving
// between blocks and a stretch of digital silence, and a mono render. Each output
// is reduced to a 64-bit digest of its sample bits and compared with the value the
// code gave when these digests were recorded. Speed work on the engine or the frame
// must leave every one of them unchanged; a deliberate change of the sound, or of
// the clip vantrel-democlip writes, must record new values (and say so in its
// commit). The values also depend on the C library's maths functions and on the
// processor the code was compiled for, so they are recorded per machine: C library,
// its version and the architecture ("glibc-2.36-x86_64": Debian 12 on x86-64). On a
// machine with no recorded digests the test is skipped and says how to record them.

#include "shell/Processor.h"
#include "support/Bits.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

namespace
{
// The clip as vantrel-democlip writes it (stereo 48 kHz 24-bit WAV), read back.
const juce::AudioBuffer<float>& demoClip()
{
    static const juce::AudioBuffer<float> clip = [] {
        juce::AudioBuffer<float> buffer;
        const juce::TemporaryFile file (".wav");
        juce::ChildProcess tool;
        if (! tool.start (juce::StringArray { VANTREL_DEMOCLIP, file.getFile().getFullPathName() }) || ! tool.waitForProcessToFinish (60000)
            || tool.getExitCode() != 0)
            return buffer;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.getFile().createInputStream().release(), true));
        if (reader == nullptr)
            return buffer;
        buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }();
    return clip;
}

// FNV-1a over the bits of every sample, frame by frame, so that the digest does
// not depend on how the render was cut into blocks.
struct Digest
{
    std::uint64_t value = 14695981039346656037ull;

    void add (const juce::AudioBuffer<float>& block)
    {
        for (int s = 0; s < block.getNumSamples(); ++s)
            for (int c = 0; c < block.getNumChannels(); ++c)
            {
                const auto bits = testing_support::bitsOf (block.getSample (c, s));
                for (int byte = 0; byte < 4; ++byte)
                {
                    value ^= (bits >> (8 * byte)) & 0xFFu;
                    value *= 1099511628211ull;
                }
            }
    }
};

// A parameter change a host makes at the first block boundary at or after `frame`.
struct Change
{
    int frame;
    const char* id;
    float value;
};

struct Render
{
    double rate = 48000.0;
    int program = 0;
    bool mono = false;
    std::vector<Change> changes;
    int silenceAt = 0, silenceLength = 0; // digital silence inserted into the clip
};

// Blocks of changing size, as hosts send them; the largest exceeds what was announced.
constexpr int kBlockSizes[] = { 1024, 1, 32, 256, 7, 480, 1000, 64, 2048, 33 };
constexpr int kAnnouncedBlockSize = 1024;

std::uint64_t render (const Render& r)
{
    const auto& clip = demoClip();
    zep::Processor processor;

    if (r.mono)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        if (! processor.setBusesLayout (layout))
            return 0;
    }

    processor.setCurrentProgram (r.program);
    processor.prepareToPlay (r.rate, kAnnouncedBlockSize);

    const int channels = r.mono ? 1 : 2;
    const int total = clip.getNumSamples() + r.silenceLength;
    juce::AudioBuffer<float> block (channels, 4096);
    juce::MidiBuffer midi;
    Digest digest;
    size_t nextChange = 0;

    for (int position = 0, b = 0; position < total; ++b)
    {
        const int n = std::min (kBlockSizes[static_cast<std::size_t> (b) % std::size (kBlockSizes)], total - position);

        for (; nextChange < r.changes.size() && r.changes[nextChange].frame <= position; ++nextChange)
        {
            auto* parameter = processor.parameters.getParameter (r.changes[nextChange].id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (r.changes[nextChange].value));
        }

        block.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            for (int s = 0; s < n; ++s)
            {
                const int frame = position + s;
                const int afterSilence = frame - r.silenceLength;
                block.setSample (c, s,
                                 frame < r.silenceAt              ? clip.getSample (c, frame)
                                     : afterSilence < r.silenceAt ? 0.0f
                                                                  : clip.getSample (c, afterSilence));
            }

        processor.processBlock (block, midi);
        digest.add (block);
        position += n;
    }

    return digest.value;
}

// Parameters moving while the clip plays: fast attack and "ALL", the clean voicing,
// trims, bypass reversed before its crossfade ends, parallel mix; and, inserted at
// frame 250000, digital silence long enough for the hiss gate to close and every
// filter to come to rest, in both voicings.
constexpr int kSilenceAt = 250000, kSilenceLength = 300000;

std::vector<Change> automation()
{
    return {
        { 20000, "attack", 7.0f },        { 20000, "ratio", 4.0f },        { 60000, "clean", 1.0f },        { 90000, "inputTrimDb", 6.0f },
        { 90000, "outputTrimDb", -3.0f }, { 120000, "bypass", 1.0f },      { 150000, "bypass", 0.0f },      { 151000, "bypass", 1.0f },
        { 152000, "bypass", 0.0f },       { 180000, "clean", 0.0f },       { 180000, "ratio", 2.0f },       { 180000, "mix", 0.5f },
        { 180000, "release", 1.0f },      { 220000, "fetInput", 30.0f },   { 220000, "fetOutput", -10.0f }, { 220000, "attack", 1.0f },
        { 240000, "release", 7.0f },      { 240000, "mix", 1.0f },         { 240000, "ratio", 4.0f },       { 450000, "clean", 1.0f },
        { 540000, "clean", 0.0f },        { 540000, "inputTrimDb", 0.0f },
    };
}

// What the digests depend on besides the code: the C library that runs (its maths
// functions are linked at run time) and the architecture the code was compiled for.
std::string machineKey()
{
#if defined(__GLIBC__)
    std::string key = std::string ("glibc-") + gnu_get_libc_version();
#else
    std::string key = "unknown-libc";
#endif
#if defined(__x86_64__)
    key += "-x86_64";
#elif defined(__aarch64__)
    key += "-aarch64";
#elif defined(__i386__)
    key += "-i386";
#elif defined(__arm__)
    key += "-arm";
#else
    utsname system {};
    key += std::string ("-") + (::uname (&system) == 0 ? system.machine : "unknown");
#endif
    return key;
}

// The digests recorded on one machine, in the order of expectations() below.
struct Recording
{
    const char* machine;
    std::uint64_t presets44[13];
    std::uint64_t presets96[13];
    std::uint64_t automation44, automation96, mono44, mono96;
};

const Recording kRecordings[] = {
    {
        "glibc-2.36-x86_64",
        {
            0x6eee0eb160235635ull,
            0xa9b05a87809f08b2ull,
            0x495a492fd4ddae67ull,
            0x44746e99d0933654ull,
            0x95a457914714042aull,
            0xaa96ce7fe9a0410eull,
            0xde4b535279145adbull,
            0x9d41127f9c925615ull,
            0x708fda33f466bb52ull,
            0xd66b48b74e2ad682ull,
            0xc8a8effc5fcecda7ull,
            0x5efe3c969e74ab28ull,
            0x8466c3bf3bdd781dull,
        },
        {
            0xe3617edc638e52d9ull,
            0x262b3673e9f83de7ull,
            0x7f74ddb0cb260522ull,
            0xf7527e227f23be34ull,
            0x87d6015da531da1full,
            0x4a1bd09d0b974c56ull,
            0x27f23f2a5a444740ull,
            0x77cae7f749686508ull,
            0x4ff1181df08529fbull,
            0x90681a0c33f5a90cull,
            0xe12dce0ca641cc0eull,
            0x432e4cb15ffcd497ull,
            0x5cf4efb6f65a153dull,
        },
        0x35d79f2f3fce7965ull,
        0xb5327aefd391286aull,
        0xf2c36745b3e81b4aull,
        0x1f91c6735b03be9dull,
    },
};

const Recording* recordingFor (const std::string& machine)
{
    for (const auto& recording : kRecordings)
        if (machine == recording.machine)
            return &recording;
    return nullptr;
}

struct Expected
{
    const char* name;
    Render render;
    std::uint64_t digest;
};

std::vector<Expected> expectations (const Recording& recorded)
{
    std::vector<Expected> cases;
    for (int p = 0; p < 13; ++p)
    {
        cases.push_back ({ "preset at 44.1 kHz", { 44100.0, p, false, {}, 0, 0 }, recorded.presets44[p] });
        cases.push_back ({ "preset at 96 kHz", { 96000.0, p, false, {}, 0, 0 }, recorded.presets96[p] });
    }

    cases.push_back ({ "automation at 44.1 kHz", { 44100.0, 3, false, automation(), kSilenceAt, kSilenceLength }, recorded.automation44 });
    cases.push_back ({ "automation at 96 kHz", { 96000.0, 3, false, automation(), kSilenceAt, kSilenceLength }, recorded.automation96 });
    cases.push_back ({ "mono at 44.1 kHz", { 44100.0, 2, true, {}, 0, 0 }, recorded.mono44 });
    cases.push_back ({ "mono at 96 kHz", { 96000.0, 5, true, automation(), kSilenceAt, kSilenceLength }, recorded.mono96 });
    return cases;
}

std::string recordedMachines()
{
    std::string list;
    for (const auto& recording : kRecordings)
        list += (list.empty() ? "" : ", ") + std::string (recording.machine);
    return list;
}
} // namespace

TEST (DemoClipDigest, OutputBitsAreUnchanged)
{
    const auto machine = machineKey();
    const auto* recorded = recordingFor (machine);
    if (recorded == nullptr)
        GTEST_SKIP() << "no output digests are recorded for this machine (\"" << machine << "\"; recorded for: " << recordedMachines()
                     << "), so the output bits are not checked here. To record them, run "
                     << "tools_tests --gtest_also_run_disabled_tests --gtest_filter='DemoClipDigest.DISABLED_PrintForThisMachine' "
                     << "on a commit whose output matches the recorded digests on a recorded machine, and add the "
                     << "entry it prints to kRecordings in " << __FILE__ << ".";

    ASSERT_GT (demoClip().getNumSamples(), 0) << "vantrel-democlip did not produce a clip";

    for (const auto& expected : expectations (*recorded))
    {
        const auto digest = render (expected.render);
        EXPECT_EQ (digest, expected.digest) << expected.name << ", program " << expected.render.program << ": 0x" << std::hex << digest;
    }
}

// Run by hand on a machine with no recorded digests (see the skip message above):
// prints this machine's entry for kRecordings. It checks nothing.
TEST (DemoClipDigest, DISABLED_PrintForThisMachine)
{
    ASSERT_GT (demoClip().getNumSamples(), 0) << "vantrel-democlip did not produce a clip";

    Recording blank {};
    const auto cases = expectations (blank);
    std::vector<std::uint64_t> digests;
    for (const auto& c : cases)
        digests.push_back (render (c.render));

    // expectations() lists the presets interleaved (44.1, 96, 44.1, ...), then the four others.
    auto hex = [] (std::uint64_t value) {
        char text[32];
        std::snprintf (text, sizeof text, "0x%016llxull", static_cast<unsigned long long> (value));
        return std::string (text);
    };
    std::string entry = "    {\n        \"" + machineKey() + "\",\n";
    for (int rate = 0; rate < 2; ++rate)
    {
        entry += "        {";
        for (int p = 0; p < 13; ++p)
            entry += (p % 3 == 0 ? "\n            " : " ") + hex (digests[static_cast<size_t> (2 * p + rate)]) + ",";
        entry += "\n        },\n";
    }
    entry += "        ";
    for (size_t i = 26; i < digests.size(); ++i)
        entry += hex (digests[i]) + (i + 1 < digests.size() ? ", " : ",\n");
    entry += "    },\n";
    std::printf ("%s", entry.c_str());
}
