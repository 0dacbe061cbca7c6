/*
 * Turns the renderer's command line into an Options value and a Command, and builds the --help
 * text from the same option table. parseArguments first scans for a help request, then walks the
 * arguments. It collects positional names, looks each option up in kOptionRows, takes its value
 * inline or from the next argument, and refuses repeats and missing values. The row's apply
 * callback then writes into the Options held by the shared ParseState. After the walk, a listing
 * command must stand alone. Otherwise -o, --curve and --step pick batch, pictures or render mode,
 * and that mode's check function validates the positional names and refuses options that don't
 * belong to it.
 */
#include "tools/render/Options.h"

#include "shell/NumberText.h"

#include <cmath>

namespace vrender
{

// Returns true and writes value only when the whole text is one plain decimal number; on any
// refusal value keeps what the caller had in it.
bool parseNumber (const juce::String& text, double& value)
{
    // Plain decimal only: no white space, names (inf, nan) or other notations, and the
    // number fills the text. A number a double cannot hold is refused, not rounded to
    // infinity or zero.
    if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE"))
        return false;

    // Text such as "1.2.3" or "1e" gets past the character filter, so the reading must also span
    // every character of the text to be accepted.
    const auto reading = zep::readNumber (text);
    if (! reading.found || reading.length != text.length() || reading.outOfRange)
        return false;

    value = reading.value;
    return true;
}

juce::int64 RenderTime::sampleAt (double sampleRate) const noexcept
{
    return inSamples ? samples : static_cast<juce::int64> (std::llround (seconds * sampleRate));
}

// Accepts either "Nsmp" (a sample index) or seconds with an optional trailing "s". On success time
// is overwritten whole, so the other unit's field is zeroed.
bool parseRenderTime (const juce::String& text, RenderTime& time)
{
    // Checked before the seconds suffix, because "120000smp" also ends in "s". Digits only, so a
    // sample index is never negative; the 15-digit cap keeps it far inside int64 range. A bare
    // "smp" leaves no digits and is refused.
    if (text.endsWith ("smp"))
    {
        const auto digits = text.dropLastCharacters (3);
        if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 15)
            return false;
        time = { true, 0.0, digits.getLargeIntValue() };
        return true;
    }

    double seconds = 0.0;
    // "2.5s" reads as "2.5"; a lone "s" leaves an empty text, which parseNumber refuses. The upper
    // bound is seven days: 86400 * 7 = 604800 seconds.
    const auto number = text.endsWith ("s") ? text.dropLastCharacters (1) : text;
    // Whole days of audio at most: beyond that a typo is likelier than a plan.
    if (! parseNumber (number, seconds) || seconds < 0.0 || seconds > 86400.0 * 7)
        return false;
    time = { false, seconds, 0 };
    return true;
}

namespace
{
    juce::File fileFromArgument (const juce::String& text)
    {
        // Relative names resolve against the current working directory, so paths in messages and
        // results follow where the tool was started.
        return juce::File::getCurrentWorkingDirectory().getChildFile (text);
    }

    // The six-digit cap keeps readInteger within int range before the bounds are checked; for
    // example, "1234567" is refused outright rather than being read and compared.
    bool parseWholeNumber (const juce::String& text, int low, int high, int& number)
    {
        if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 6)
            return false;

        number = zep::readInteger (text);
        return number >= low && number <= high;
    }

    // Only these three spellings are accepted; "32" without the f, or "24bit", is refused and
    // format is left unchanged.
    bool parseSampleFormat (const juce::String& text, SampleFormat& format)
    {
        if (text == "16")
            format = SampleFormat::int16;
        else if (text == "24")
            format = SampleFormat::int24;
        else if (text == "32f")
            format = SampleFormat::float32;
        else
            return false;

        return true;
    }

    Status parseSetting (const juce::String& text, ParameterSetting& setting)
    {
        // An index of 0 or less refuses both a missing '=' (-1) and an empty ID such as "=5" (0);
        // only the first '=' splits, so "id=a=b" gets the value "a=b".
        const int equals = text.indexOfChar ('=');
        if (equals <= 0)
            return Status::usage ("--set " + text + ": expected ID=VALUE, e.g. --set attack=5 or --set ratio=ALL");

        setting.id = text.substring (0, equals);
        setting.text = text.substring (equals + 1);
        // The whole text is kept as typed, next to the split ID and value.
        setting.argument = text;

        // A value of only spaces ("attack= ") is refused, but a value that passes is stored
        // untrimmed.
        if (setting.text.trim().isEmpty())
            return Status::usage ("--set " + text + ": no value after '='");

        return Status::success();
    }

    Status parseTimedSetting (const juce::String& text, TimedSetting& timed)
    {
        const auto example =
            juce::String (": expected TIME:ID=VALUE, e.g. --at 2.5:fetInput=+12dB (seconds) or --at 120000smp:mix=50% (samples)");
        // Only the first ':' splits, so a value that contains ':' stays whole: "2.5:id=a:b" gives
        // the time "2.5" and the setting "id=a:b".
        const int colon = text.indexOfChar (':');
        if (colon <= 0)
            return Status::usage ("--at " + text + example);

        const auto timeText = text.substring (0, colon);
        if (! parseRenderTime (timeText, timed.time))
            return Status::usage ("--at " + text + ": '" + timeText
                                  + "' is not a time; write seconds (2.5 or 2.5s) or a sample index (120000smp), not negative");

        const auto settingText = text.substring (colon + 1);
        // The '=' is checked here so that its message carries the --at example instead of the
        // --set wording.
        if (settingText.indexOfChar ('=') <= 0)
            return Status::usage ("--at " + text + example);
        if (! parseSetting (settingText, timed.setting).ok()) // the only failure left: nothing after '='
            return Status::usage ("--at " + text + ": no value after '='");

        timed.argument = text;
        return Status::success();
    }

    Status parseCompare (const juce::String& text, CurveCompare& compare)
    {
        compare.argument = text;
        // Without '=', the whole text is the name and the list stays empty: "ratio" becomes a
        // parameter comparison with the ID "ratio" and no values, and "presets" becomes a presets
        // comparison with no values.
        const auto name = text.upToFirstOccurrenceOf ("=", false, false);
        const bool hasList = text.containsChar ('=');
        juce::StringArray values;

        if (hasList)
        {
            // Tokens are trimmed before the empty check, so "ratio=5, ,7" and a trailing comma
            // such as "ratio=5," are both refused.
            values.addTokens (text.fromFirstOccurrenceOf ("=", false, false), ",", "");
            values.trim();
            if (values.isEmpty() || values.contains (""))
                return Status::usage ("--curve-compare " + text + ": expected a list of values separated by commas");
        }

        // Checked after the list, so "=1,2" passes the list check and is then refused for its
        // empty name.
        if (name.isEmpty())
            return Status::usage ("--curve-compare " + text + ": expected ratio, presets, or ID=VALUE,VALUE,...");

        // Every name except "presets" is a parameter ID; for presets the ID is cleared and the
        // values, if any, are the preset names.
        compare.kind = name == "presets" ? CurveCompare::Kind::presets : CurveCompare::Kind::parameter;
        compare.id = compare.kind == CurveCompare::Kind::parameter ? name : juce::String();
        compare.values = values;
        return Status::success();
    }

    // Step levels "LOW,HIGH" in dBFS.
    bool parseStepLevels (const juce::String& text, float& low, float& high)
    {
        juce::StringArray parts;
        parts.addTokens (text, ",", "");
        double a = 0.0, b = 0.0;
        // Exactly two parts: "-40,-10" gives a = -40 and b = -10, while "-40" alone or
        // "-40,-20,-10" is refused.
        if (parts.size() != 2 || ! parseNumber (parts[0].trim(), a) || ! parseNumber (parts[1].trim(), b))
            return false;
        // The condition !(a < b) refuses equal levels too. LOW may go down to -120 dBFS and HIGH
        // up to 0 dBFS; "-130,-10" and "-40,3" are both refused.
        if (! (a < b) || a < -120.0 || b > 0.0)
            return false;
        low = static_cast<float> (a);
        high = static_cast<float> (b);
        return true;
    }

    // has() compares long names exactly, which works because the walk always stores a row's long
    // name, whichever spelling was typed.
    struct Given
    {
        juce::StringArray options; // every value option given, by its long name
        bool has (const char* name) const { return options.contains (name); }
    };

    Status checkRender (Options& options, const juce::StringArray& positional, const Given& given)
    {
        // Render mode takes exactly two positional names; each count except two gets its own
        // message that points to -o.
        if (positional.size() < 2)
            return Status::usage ("expected an input and an output file: vantrel-render IN OUT [options], "
                                  "or several inputs: vantrel-render IN... -o FOLDER (see --help)");

        if (positional.size() > 2)
            return Status::usage ("unexpected argument '" + positional[2]
                                  + "' (IN and OUT are already given; to render several files into a folder, use -o FOLDER)");

        for (const auto& name : positional)
            if (name.isEmpty())
                return Status::usage ("an empty file name was given for IN or OUT");

        // These options are recorded in given by name, while --plots is a switch that only sets
        // options.plots, so it is checked through that flag instead.
        for (const char* batchOnly : { "--format", "--jobs" })
            if (given.has (batchOnly))
                return Status::usage (juce::String (batchOnly)
                                      + " applies to batches (-o FOLDER); for one file, OUT's extension picks the type");
        if (options.plots)
            return Status::usage ("--plots applies to batches (-o FOLDER); for one file, use --plot FILE.png");

        options.input = fileFromArgument (positional[0]);
        options.output = fileFromArgument (positional[1]);

        // The output's extension alone decides the type, so "out.mp3" or a name without an
        // extension is refused here.
        const auto type = fileTypeFor (options.output);
        if (type == FileType::unknown)
            return Status::usage ("OUT '" + positional[1] + "': unknown output type '" + options.output.getFileExtension()
                                  + "' (use .wav, .aif, .aiff, .flac or .ogg; to render into a folder, use -o FOLDER)");

        // A bitsFor of 0 means the chosen sample format cannot be stored in this type: any --bits
        // for Ogg, or 32f for AIFF and FLAC.
        if (bitsFor (type, options.sampleFormat) == 0)
            return Status::usage (type == FileType::ogg
                                      ? juce::String ("--bits: Ogg Vorbis takes no bit depth; use --quality 0..10")
                                      : "--bits 32f: " + fileTypeName (type) + " files store 16 or 24 bits; use .wav for 32-bit float");

        // The plot is checked only when --plot gave a file; the default-constructed File means no
        // plot.
        if (options.plot != juce::File() && ! options.plot.hasFileExtension ("png"))
            return Status::usage ("--plot " + options.plot.getFileName() + ": the plot is a PNG image; give it a .png name");

        return Status::success();
    }

    Status checkBatch (Options& options, const juce::StringArray& positional, const Given& given)
    {
        if (positional.isEmpty())
            return Status::usage ("-o " + options.outputDir.getFileName()
                                  + ": no input files or folders given (vantrel-render IN... -o FOLDER)");

        // The inputs and the names as typed are added together, so the same index in
        // options.inputs and options.inputArguments refers to the same argument.
        for (const auto& name : positional)
        {
            if (name.isEmpty())
                return Status::usage ("an empty name was given as an input");
            options.inputs.push_back (fileFromArgument (name));
            options.inputArguments.add (name);
        }

        if (given.has ("--plot"))
            return Status::usage ("--plot draws one file; in a batch, --plots writes a plot beside each result");

        // The bit depth can be checked here only when --format named a type; with an unknown
        // format, each input's own type is used later.
        if (options.format != FileType::unknown && bitsFor (options.format, options.sampleFormat) == 0)
            return Status::usage (options.format == FileType::ogg
                                      ? juce::String ("--bits: Ogg Vorbis takes no bit depth; use --quality 0..10")
                                      : "--bits 32f: " + fileTypeName (options.format) + " files store 16 or 24 bits");

        return Status::success();
    }

    Status checkPictures (const Options& options, const juce::StringArray& positional, const Given& given)
    {
        if (! positional.isEmpty())
            return Status::usage ("unexpected argument '" + positional[0]
                                  + "': --curve and --step measure the processor with test tones and take no audio files");

        // --set and --state are not listed: picture measurements run the processor at the settings
        // given.
        for (const char* renderOnly : { "--plot", "--block", "--bits", "--format", "--jobs", "--quality", "--at" })
            if (given.has (renderOnly))
                return Status::usage (juce::String (renderOnly) + " applies to rendering audio files, not to --curve or --step");
        if (options.plots)
            return Status::usage ("--plots applies to batches, not to --curve or --step");

        // Both picture files are checked; one that was not given is the default File and is
        // skipped.
        for (const auto& picture : { options.curve, options.step })
            if (picture != juce::File() && ! picture.hasFileExtension ("png"))
                return Status::usage (picture.getFileName() + ": the picture is a PNG image; give it a .png name");

        return Status::success();
    }

    // Called in every mode except the listings, so --curve-compare or --step-levels without its
    // picture is refused even on a render or batch line.
    Status checkPictureOptions (const Options& options, const Given& given)
    {
        if (given.has ("--curve-compare") && options.curve == juce::File())
            return Status::usage ("--curve-compare needs --curve FILE.png");
        if (given.has ("--step-levels") && options.step == juce::File())
            return Status::usage ("--step-levels needs --step FILE.png");
        return Status::success();
    }

    // What the walk over the command line has gathered so far.
    struct ParseState
    {
        // A reference to the result's Options, so each apply callback writes straight into what
        // parseArguments returns.
        Options& options;
        Given given;
        // Command::render doubles as "no listing option seen yet"; setList relies on this to
        // detect a second, different listing.
        Command listCommand = Command::render; // --list-presets, --list-params or --version, when given
        juce::String listOption;
    };

    // One option as given: its long name (whichever spelling was typed) and its value.
    struct Argument
    {
        juce::String option;
        juce::String value;

        // Builds messages such as "--block 0: must be a whole number from 1 to ...", using the
        // long name even when the short one was typed.
        Status invalid (const juce::String& why) const { return Status::usage (option + " " + value + ": " + why); }
    };

    // Where an option's lines go in --help.
    enum class Section
    {
        settings,
        rendering,
        batches,
        pictures,
        general,
    };

    struct OptionRow
    {
        const char* name;      // the long name
        const char* shortName; // the short spelling, or nullptr
        const char* argument;  // what --help calls the value; nullptr for a switch
        Section section;
        const char* help;  // the --help lines, '\n' between them; nullptr when a heading or the usage lines tell of it
        bool repeatable;   // may be given more than once
        bool fitsAListing; // may go with --list-presets or --list-params
        // A null apply marks --help: both asksForHelp and the walk tell it apart from the others
        // by this alone.
        Status (*apply) (ParseState&, const Argument&); // nullptr for --help, which is looked for before the walk
    };

    Status setFile (juce::File& file, const Argument& given)
    {
        file = fileFromArgument (given.value);
        return Status::success();
    }

    // Repeating the same listing option is allowed, because the names match; two different ones,
    // such as --version with --list-params, are refused.
    Status setList (ParseState& state, const Argument& given, Command command)
    {
        if (state.listCommand != Command::render && state.listOption != given.option)
            return Status::usage (state.listOption + " and " + given.option + " cannot be combined");

        state.listCommand = command;
        state.listOption = given.option;
        return Status::success();
    }

    // The options in the order --help lists them.
    const OptionRow kOptionRows[] = {
        { "--state", nullptr, "FILE", Section::settings, "load a saved state: a host's state, or a .xml state document", false, false,
          [] (ParseState& s, const Argument& a) { return setFile (s.options.stateIn, a); } },
        { "--preset", nullptr, "NAME|INDEX", Section::settings,
          "start from a factory program, by exact name or index (--list-presets)", false, false,
          [] (ParseState& s, const Argument& a)
          {
              // Kept as the text typed; no check is made here that such a preset exists.
              s.options.preset = a.value;
              return Status::success();
          } },
        { "--set", nullptr, "ID=VALUE", Section::settings,
          "set a parameter as the plug-in writes it: attack=5, fetInput=-6dB,\n"
          "mix=40%, ratio=ALL, clean=on (--list-params); repeatable",
          true, false,
          [] (ParseState& s, const Argument& a)
          {
              ParameterSetting setting;
              // Pushed only on success, so options.settings holds the --set values in the order
              // given, which is the order the settings heading promises.
              auto status = parseSetting (a.value, setting);
              if (status.ok())
                  s.options.settings.push_back (setting);
              return status;
          } },
        { "--at", nullptr, "TIME:ID=VALUE", Section::settings,
          "set a parameter from TIME on, as host automation would: TIME in\n"
          "seconds (2.5 or 2.5s) or as a sample index (120000smp); the\n"
          "block is split there, so the change lands on that very sample;\n"
          "repeatable, changes at one time apply in the order given",
          true, false,
          [] (ParseState& s, const Argument& a)
          {
              // Timed settings keep their command-line order, which is how changes at one time are
              // ordered.
              TimedSetting timed;
              auto status = parseTimedSetting (a.value, timed);
              if (status.ok())
                  s.options.timedSettings.push_back (timed);
              return status;
          } },
        { "--save-state", nullptr, "FILE", Section::settings,
          "write the settings used (before any --at): FILE.xml as a readable\n"
          "state document, any other name as the host's state",
          false, false, [] (ParseState& s, const Argument& a) { return setFile (s.options.stateOut, a); } },

        { "--block", nullptr, "N", Section::rendering, "processing block size, 1..65536 (default 512)", false, false,
          [] (ParseState& s, const Argument& a)
          {
              // On failure the block size may hold a number that was read but was out of range;
              // the usage status ends the parse anyway.
              if (! parseWholeNumber (a.value, 1, kMaxBlockSize, s.options.blockSize))
                  return a.invalid ("must be a whole number from 1 to " + juce::String (kMaxBlockSize));
              return Status::success();
          } },
        { "--bits", nullptr, "16|24|32f", Section::rendering, "sample format (default: 32f for WAV, 24 for AIFF and FLAC)", false, false,
          [] (ParseState& s, const Argument& a)
          {
              if (! parseSampleFormat (a.value, s.options.sampleFormat))
                  return a.invalid ("must be 16, 24 or 32f");
              return Status::success();
          } },
        { "--quality", nullptr, "0..10", Section::rendering, "Ogg Vorbis quality (default 8)", false, false,
          [] (ParseState& s, const Argument& a)
          {
              if (! parseWholeNumber (a.value, 0, 10, s.options.oggQuality))
                  return a.invalid ("the Ogg Vorbis quality is a whole number from 0 to 10");
              return Status::success();
          } },
        { "--plot", nullptr, "FILE.png", Section::rendering, "draw input level, output level and gain reduction over time", false, false,
          [] (ParseState& s, const Argument& a) { return setFile (s.options.plot, a); } },

        { "--output-dir", "-o", "FOLDER", Section::batches, nullptr, false, false,
          [] (ParseState& s, const Argument& a) { return setFile (s.options.outputDir, a); } },
        { "--format", nullptr, "wav|aiff|flac|ogg", Section::batches, "one type for every result (default: each input's type)", false, false,
          [] (ParseState& s, const Argument& a)
          {
              // An unrecognised name yields FileType::unknown, the same value that means "each
              // input's own type", so it has to be refused here rather than passed on.
              s.options.format = fileTypeNamed (a.value);
              if (s.options.format == FileType::unknown)
                  return a.invalid ("must be wav, aiff, flac or ogg");
              return Status::success();
          } },
        { "--jobs", "-j", "N", Section::batches, "files rendered at once (default: one per processor core)", false, false,
          [] (ParseState& s, const Argument& a)
          {
              if (! parseWholeNumber (a.value, 1, kMaxJobs, s.options.jobs))
                  return a.invalid ("must be a whole number from 1 to " + juce::String (kMaxJobs));
              return Status::success();
          } },
        { "--plots", nullptr, nullptr, Section::batches, "write NAME.png with the level plot beside each result", false, false,
          [] (ParseState& s, const Argument&)
          {
              // A switch: the walk refuses "--plots=x", and repeats are not counted.
              s.options.plots = true;
              return Status::success();
          } },

        { "--curve", nullptr, "FILE.png", Section::pictures,
          "the static curve, output level over input level, measured\n"
          "with steady 1 kHz tones, and the gain reduction (down to\n"
          "42 dB on every chart, so that charts compare by eye)",
          false, false, [] (ParseState& s, const Argument& a) { return setFile (s.options.curve, a); } },
        { "--curve-compare", nullptr, "WHAT", Section::pictures,
          "several curves on one chart: 'ratio' (every ratio), any\n"
          "parameter's values 'ID=V1,V2,...', 'presets' or 'presets=A,B'",
          false, false, [] (ParseState& s, const Argument& a) { return parseCompare (a.value, s.options.compare); } },
        { "--step", nullptr, "FILE.png", Section::pictures,
          "gain reduction over time for a level step up and back down,\n"
          "after a short and after a long burst (attack and release)",
          false, false, [] (ParseState& s, const Argument& a) { return setFile (s.options.step, a); } },
        { "--step-levels", nullptr, "L,H", Section::pictures, "the step's levels in dBFS (default -40,-10)", false, false,
          [] (ParseState& s, const Argument& a)
          {
              if (! parseStepLevels (a.value, s.options.stepLowDb, s.options.stepHighDb))
                  return a.invalid ("expected LOW,HIGH in dBFS, LOW below HIGH, e.g. -40,-10");
              return Status::success();
          } },

        { "--quiet", "-q", nullptr, Section::general, "no progress bar and no summary (warnings and errors still show)", false, true,
          [] (ParseState& s, const Argument&)
          {
              // fitsAListing is set, so --quiet may go with --list-presets, --list-params or
              // --version without making them complain.
              s.options.quiet = true;
              return Status::success();
          } },
        { "--list-presets", nullptr, nullptr, Section::general, nullptr, false, true,
          [] (ParseState& s, const Argument& a) { return setList (s, a, Command::listPresets); } },
        { "--list-params", nullptr, nullptr, Section::general, nullptr, false, true,
          [] (ParseState& s, const Argument& a) { return setList (s, a, Command::listParams); } },
        { "--version", nullptr, nullptr, Section::general, nullptr, false, true,
          [] (ParseState& s, const Argument& a) { return setList (s, a, Command::version); } },
        { "--help", "-h", nullptr, Section::general, nullptr, false, true, nullptr },
    };

    // A linear search over both spellings; the first match in table order wins. Unknown names give
    // nullptr.
    const OptionRow* findOption (const juce::String& name)
    {
        for (const auto& row : kOptionRows)
            if (name == row.name || (row.shortName != nullptr && name == row.shortName))
                return &row;
        return nullptr;
    }

    // Only --help has a null apply, so this matches exactly "--help" or "-h"; "--help=x" is not
    // matched.
    bool asksForHelp (const juce::String& argument)
    {
        const auto* row = findOption (argument);
        return row != nullptr && row->apply == nullptr;
    }

    struct SectionText
    {
        Section section;
        const char* heading; // with its lines of text, if any
    };

    const SectionText kSections[] = {
        { Section::settings, "Settings (applied in this order: --state, --preset, then each --set as given):\n" },
        { Section::rendering, "Rendering:\n" },
        { Section::batches,
          "Batches (-o FOLDER, also --output-dir):\n"
          "  Each input file's result goes to FOLDER under its own name; a folder's audio files\n"
          "  (searched through its subfolders) go to FOLDER under their names within it.\n"
          "  A file that cannot be rendered is reported and skipped; the others are rendered.\n"
          "  When FOLDER lies inside an input folder, the files already in FOLDER are earlier\n"
          "  results: they are skipped, and the summary says how many.\n" },
        { Section::pictures, "Pictures of the compressor at the settings given (PNG):\n" },
        { Section::general, "" },
    };

    // "  --jobs N, -j N", then the help from column 23 (two spaces after a longer name).
    juce::String helpLines (const OptionRow& row)
    {
        // For example, "  --jobs N, -j N" has 15 characters and is padded to column 23, while "
        // --format wav|aiff|flac|ogg" has 28, so it gets two spaces instead.
        constexpr int helpColumn = 23;
        const auto withArgument = [&row] (const char* name) {
            return juce::String (name) + (row.argument != nullptr ? juce::String (" ") + row.argument : juce::String());
        };

        auto names = "  " + withArgument (row.name);
        if (row.shortName != nullptr)
            names << ", " << withArgument (row.shortName);

        const auto indent = juce::String::repeatedString (" ", helpColumn);
        juce::StringArray lines;
        // Each '\n' in the help becomes a new line indented to column 23, whatever the width of
        // the first line.
        lines.addTokens (row.help, "\n", "");

        juce::String text = names.length() < helpColumn ? names.paddedRight (' ', helpColumn) : names + "  ";
        text << lines.joinIntoString ("\n" + indent) << "\n";
        return text;
    }
} // namespace

ParseResult parseArguments (const juce::StringArray& arguments)
{
    ParseResult result;
    auto& options = result.options;
    juce::StringArray positional;
    // Starts with no listing command and no options given; the Options it points to are the
    // result's own.
    ParseState state { options, {}, Command::render, {} };

    // Returns a copy of the result with the failure status; whatever options were filled in before
    // the failure stay in it.
    auto fail = [&result] (Status status) {
        result.status = std::move (status);
        return result;
    };

    // Asking for help is never an error, whatever else is on the line.
    for (const auto& argument : arguments)
    {
        // The help scan stops at "--", so a file named "-h" after "--" is taken as a file and not
        // as a request for help.
        if (argument == "--")
            break;
        if (asksForHelp (argument))
        {
            options.command = Command::help;
            return result;
        }
    }

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // A lone "-" and anything not starting with '-' count as positional names.
        if (! argument.startsWith ("-") || argument == "-")
        {
            positional.add (argument);
            continue;
        }

        if (argument == "--")
        {
            // Everything after "--" is positional, even names that begin with '-'.
            for (++i; i < arguments.size(); ++i)
                positional.add (arguments[i]);
            break;
        }

        // "--name=value" and "--name value" are the same; short options take their value separately.
        auto name = argument;
        juce::String inlineValue;
        bool hasInlineValue = false;

        // Only long options split at '='. "-o=dir" is looked up whole and reported as an unknown
        // option "-o".
        if (argument.startsWith ("--") && argument.containsChar ('='))
        {
            name = argument.upToFirstOccurrenceOf ("=", false, false);
            inlineValue = argument.fromFirstOccurrenceOf ("=", false, false);
            hasInlineValue = true;
        }

        // --help with a value ("--help=x") is no request for help, and no option either.
        const auto* row = findOption (name);
        if (row == nullptr || row->apply == nullptr)
            return fail (Status::usage ("unknown option '" + argument.upToFirstOccurrenceOf ("=", false, false) + "' (see --help)"));

        // From here on, given.option holds the long name, so repeat checks and messages treat "-j
        // 4" and "--jobs 4" alike.
        Argument given { row->name, {} };

        if (row->argument == nullptr)
        {
            if (hasInlineValue)
                return fail (Status::usage (given.option + " takes no value"));
        }
        else
        {
            // The next argument is taken as the value even when it starts with '-', so "--preset
            // -x" gives the preset "-x".
            if (hasInlineValue)
                given.value = inlineValue;
            else if (i + 1 < arguments.size())
                given.value = arguments[++i];
            else
                return fail (Status::usage (given.option + " needs a value"));

            // Only value options are checked for repeats, and only non-repeatable ones; switches
            // such as --quiet may appear more than once.
            if (! row->repeatable && state.given.has (row->name))
                return fail (Status::usage (given.option + " is given more than once"));
        }

        // Options that may go with a listing are never recorded, so they don't count as repeats
        // and don't make a listing refuse the line.
        if (! row->fitsAListing)
            state.given.options.add (given.option);

        // An empty value, whether inline ("--preset=") or separate ("--preset ''"), is refused
        // after the option has been recorded, but before apply runs.
        if (row->argument != nullptr && given.value.isEmpty())
            return fail (Status::usage (given.option + " needs a value"));

        // apply runs last, after every shape check, so each callback sees a non-empty value for
        // value options.
        if (auto status = row->apply (state, given); ! status.ok())
            return fail (status);
    }

    const auto& given = state.given;

    // A listing allows only options that fit one: "--list-params --quiet" is accepted, while
    // "--list-params --block 64" or an extra file name is refused.
    if (state.listCommand != Command::render)
    {
        if (! positional.isEmpty() || ! given.options.isEmpty())
            return fail (Status::usage (state.listOption + " takes no other arguments"));
        options.command = state.listCommand;
        return result;
    }

    if (auto status = checkPictureOptions (options, given); ! status.ok())
        return fail (status);

    Status status;
    // -o is checked first, so a line with both -o and --curve or --step is refused instead of
    // being run as pictures.
    if (options.outputDir != juce::File())
    {
        if (options.curve != juce::File() || options.step != juce::File())
            return fail (Status::usage ("--curve and --step take no audio files; draw them on a line of their own"));
        options.command = Command::batch;
        status = checkBatch (options, positional, given);
    }
    else if (options.curve != juce::File() || options.step != juce::File())
    {
        options.command = Command::pictures;
        status = checkPictures (options, positional, given);
    }
    else
    {
        options.command = Command::render;
        status = checkRender (options, positional, given);
    }

    // The check functions may already have filled in input, output or inputs before they failed;
    // the failure status is what matters to the caller.
    if (! status.ok())
        return fail (status);

    return result;
}

// The fixed usage lines come first, then each section heading from kSections with that section's
// rows in table order.
juce::String usageText()
{
    juce::String text = "Usage: vantrel-render IN OUT [options]           render one file\n"
                        "       vantrel-render IN... -o FOLDER [options]  render files and folders into FOLDER\n"
                        "       vantrel-render --curve FILE.png [--curve-compare WHAT] [--step FILE.png] [settings]\n"
                        "       vantrel-render --list-presets | --list-params | --help | --version\n"
                        "\n"
                        "Runs audio through the Vantrel compressor exactly as a host would and writes the\n"
                        "result with the same sample rate and channel count (mono or stereo).\n"
                        "Inputs may be WAV, AIFF, FLAC, Ogg Vorbis or MP3 (recognised by their contents).\n"
                        "An MP3's encoder delay and padding, where the file records them (the LAME tag that\n"
                        "lame and ffmpeg write), are removed, so the result lines up with the audio that was\n"
                        "encoded; an MP3 that records none is read as decoded: late by the encoder's delay\n"
                        "(576 samples for lame) plus the decoder's 529, and padded to whole frames.\n"
                        "OUT's extension picks its type: .wav, .aif/.aiff, .flac or .ogg.\n";

    // Rows with no help (-o, the listings, --help) appear only through a heading or the usage
    // lines; the general section's empty heading leaves just a blank line before --quiet.
    for (const auto& section : kSections)
    {
        text << "\n" << section.heading;
        for (const auto& row : kOptionRows)
            if (row.section == section.section && row.help != nullptr)
                text << helpLines (row);
    }

#if JUCE_WINDOWS
    // The Windows text names Ctrl-Break and the console closing for exit code 143; the other
    // builds name SIGTERM instead.
    text << "\n"
            "Exit codes: 0 success, 1 a file could not be read or written (in a batch: at least\n"
            "one), 2 invalid arguments, 130 interrupted by Ctrl-C, 143 by Ctrl-Break or the\n"
            "console closing. An output file is replaced only when its render succeeds; a\n"
            "read-only output is refused. Interrupted, the renderer stops at once and removes\n"
            "what it had not finished (a batch keeps the files it finished).\n";
#else
    // Only this text says that a symbolic link as OUT is written through to its target.
    text << "\n"
            "Exit codes: 0 success, 1 a file could not be read or written (in a batch: at least\n"
            "one), 2 invalid arguments, 130 or 143 interrupted (Ctrl-C, SIGTERM). An output file\n"
            "is replaced only when its render succeeds; a read-only output is refused, and a\n"
            "symbolic link is written through to its target. Interrupted, the renderer stops at\n"
            "once and removes what it had not finished (a batch keeps the files it finished).\n";
#endif
    return text;
}

} // namespace vrender
