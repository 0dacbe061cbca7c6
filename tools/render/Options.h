#pragma once

// The renderer's command line: what it asks for, and the parser that checks
// everything that can be checked without the processor or the files.

#include "tools/render/AudioOutput.h"
#include "tools/render/Status.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vrender
{

enum class Command
{
    render,   // IN OUT: one file
    batch,    // IN... -o FOLDER: files and folders
    pictures, // --curve and/or --step, no audio files
    help,
    listPresets,
    listParams,
    version,
};

/** One --set as typed: "ID=TEXT". The text is read by the parameter's own text
    conversion once the processor is there (ProcessorSetup). */
struct ParameterSetting
{
    juce::String id;
    juce::String text;
    juce::String argument; // "ID=TEXT", for messages
};

/** A moment in the input: seconds ("2.5", "2.5s") or a sample index ("120000smp").
    Seconds become a sample index once the input's rate is known. */
struct RenderTime
{
    bool inSamples = false;
    double seconds = 0.0;
    juce::int64 samples = 0;

    /** The sample at which this moment begins: seconds x rate, rounded to the nearest sample. */
    juce::int64 sampleAt (double sampleRate) const noexcept;
};

/** One --at as typed: "TIME:ID=TEXT", a --set that takes effect at TIME. */
struct TimedSetting
{
    RenderTime time;
    ParameterSetting setting;
    juce::String argument; // "TIME:ID=TEXT", for messages
};

/** What --curve-compare asks for: one curve per value of a parameter, or per preset. */
struct CurveCompare
{
    enum class Kind
    {
        none,
        parameter, // "ratio" (every choice of a choice or on/off parameter) or "ID=V1,V2,..."
        presets,   // "presets" (every factory preset) or "presets=NAME,NAME,..."
    };

    Kind kind = Kind::none;
    juce::String id;          // the parameter, for Kind::parameter
    juce::StringArray values; // empty: every choice, or every preset
    juce::String argument;    // as typed, for messages
};

struct Options
{
    Command command = Command::render;

    // render: one input and one output file.
    juce::File input;
    juce::File output;
    juce::File plot;

    // batch: inputs (files or folders) and the folder the results go to.
    std::vector<juce::File> inputs;
    juce::StringArray inputArguments; // as typed, for the names in the summary
    juce::File outputDir;
    FileType format = FileType::unknown; // --format; unknown keeps each input's type where it can
    bool plots = false;                  // --plots: a level plot beside each result
    int jobs = 0;                        // --jobs; 0 uses every core

    // pictures
    juce::File curve;
    juce::File step;
    CurveCompare compare;
    float stepLowDb = -40.0f;
    float stepHighDb = -10.0f;

    // the processor's settings
    juce::String preset; // a program name or index; empty for none
    std::vector<ParameterSetting> settings;
    std::vector<TimedSetting> timedSettings; // --at, in the order given
    juce::File stateIn;
    juce::File stateOut;

    int blockSize = 512;
    SampleFormat sampleFormat = SampleFormat::automatic;
    int oggQuality = kDefaultOggQuality;
    bool quiet = false;
};

inline constexpr int kMaxBlockSize = 65536;
inline constexpr int kMaxJobs = 64;

struct ParseResult
{
    Options options;
    Status status;
};

/** Parses the arguments that follow the program name. Relative paths are taken
    from the current working directory. Never touches a file. */
ParseResult parseArguments (const juce::StringArray& arguments);

/** The text printed by --help. */
juce::String usageText();

/** Reads a --at time: seconds as a decimal number with an optional "s", or a whole
    number of samples followed by "smp"; never negative. */
bool parseRenderTime (const juce::String& text, RenderTime& time);

/** Reads a whole decimal number ("-1.5", "3", "2e-1"); false for anything else,
    including trailing characters, an empty text, inf and nan. */
bool parseNumber (const juce::String& text, double& value);

} // namespace vrender
