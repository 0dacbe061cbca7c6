#include "tools/render/Renderer.h"

#include "tools/render/AudioInput.h"
#include "tools/render/Interruption.h"
#include "tools/render/LevelPlot.h"
#include "tools/render/StateFiles.h"
#include "tools/render/SystemCalls.h"

#include "shell/NumberText.h"
#include "shell/Processor.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace vrender
{

bool isSameFile (const juce::File& a, const juce::File& b)
{
    namespace fs = std::filesystem;
    const auto pa = system::toPath (a);
    const auto pb = system::toPath (b);
    std::error_code error;

    if (fs::exists (pa, error) && fs::exists (pb, error))
    {
        const bool same = fs::equivalent (pa, pb, error);
        if (! error)
            return same;
    }

    const auto ca = fs::weakly_canonical (system::toPath (followLinks (a)), error);
    const auto cb = fs::weakly_canonical (system::toPath (followLinks (b)), error);
    return ca == cb;
}

RenderJob jobFor (const Options& options)
{
    RenderJob job;
    job.input = options.input;
    job.output = options.output;
    job.type = fileTypeFor (options.output);
    job.bits = bitsFor (job.type, options.sampleFormat);
    job.oggQuality = options.oggQuality;
    job.plot = options.plot;
    job.stateOut = options.stateOut;
    job.blockSize = options.blockSize;
    return job;
}

namespace
{
    struct OutputPath
    {
        juce::File file;
        juce::String label; // how the command line named it
    };

    Status checkOutputPaths (const RenderJob& job, const juce::File& stateIn)
    {
        std::vector<OutputPath> outputs { { job.output, "OUT" } };
        if (job.plot != juce::File())
            outputs.push_back ({ job.plot, "--plot" });
        if (job.stateOut != juce::File())
            outputs.push_back ({ job.stateOut, "--save-state" });

        for (size_t i = 0; i < outputs.size(); ++i)
        {
            const auto& [file, label] = outputs[i];
            const auto quoted = label + " '" + file.getFullPathName() + "'";

            if (isSameFile (file, job.input))
                return Status::usage (quoted + " is the input file; choose another output name");

            if (stateIn != juce::File() && label != "--save-state" && isSameFile (file, stateIn))
                return Status::usage (quoted + " is the --state file; choose another output name");

            for (size_t j = 0; j < i; ++j)
                if (isSameFile (file, outputs[j].file))
                    return Status::usage (quoted + " is also given as " + outputs[j].label);

            if (auto status = checkOutputPath (file, label); ! status.ok())
                return status;
        }

        return Status::success();
    }

    juce::String channelName (int channels)
    {
        return channels == 1 ? "mono" : "stereo";
    }

    // JUCE's fonts and glyph caches are shared: plots of parallel renders are drawn one at a time.
    std::mutex plotLock;

    // The --at changes at an input's rate, in time order; changes due at the same
    // sample keep the order in which they were given.
    struct ScheduledChange
    {
        juce::int64 sample;
        const TimedValue* change;
    };

    std::vector<ScheduledChange> scheduleChanges (const std::vector<TimedValue>& timed, double sampleRate)
    {
        std::vector<ScheduledChange> schedule;
        for (const auto& change : timed)
            schedule.push_back ({ change.time.sampleAt (sampleRate), &change });

        std::stable_sort (schedule.begin(), schedule.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
        return schedule;
    }
    // The input, refused unless it is mono or stereo at a usable rate.
    std::optional<InputAudio> openInput (const juce::File& file, Status& status)
    {
        auto input = openAudioFile (file, status);
        if (! input)
            return input;

        const int channels = static_cast<int> (input->reader->numChannels);
        const double sampleRate = input->reader->sampleRate;

        if (channels != 1 && channels != 2)
            status = Status::io ("input '" + file.getFullPathName() + "' has " + juce::String (channels)
                                 + " channels; only mono and stereo files can be rendered");
        else if (! (sampleRate >= 1000.0 && sampleRate <= 1.0e6))
            status = Status::io ("input '" + file.getFullPathName() + "' has an unusable sample rate (" + zep::formatGeneral (sampleRate)
                                 + " Hz)");
        else
            return input;

        return std::nullopt;
    }

    // The processor as a host sets it up before preparing it: layout, then settings.
    Status setUpProcessor (zep::Processor& processor, int channels, const Settings& settings)
    {
        const auto layoutSet = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (layoutSet);
        layout.outputBuses.add (layoutSet);

        if (! processor.setBusesLayout (layout))
            return Status::io ("the processor refused a " + channelName (channels) + " layout");

        applySettings (processor, settings);
        return Status::success();
    }

    RenderReport reportFor (const RenderJob& job, const InputAudio& input, const Settings& settings, zep::Processor& processor)
    {
        RenderReport report;
        report.inputFormat = input.format;
        report.sampleRate = input.reader->sampleRate;
        report.numChannels = static_cast<int> (input.reader->numChannels);
        report.numSamples = input.reader->lengthInSamples;
        report.outputType = job.type;
        report.bits = job.bits;
        report.oggQuality = job.oggQuality;
        report.settingsDescription = settings.description;
        report.bypassed = isBypassed (processor);
        return report;
    }

    // What a render writes, each under a temporary name until commitOutputs. Destroyed
    // uncommitted (a failure or an interruption), it leaves the destinations as they were;
    // the writer goes before its file.
    struct Outputs
    {
        explicit Outputs (const RenderJob& job) : audio (job.output) {}

        PendingFile audio;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        std::optional<PendingFile> state;
        std::optional<PendingFile> plot;
    };

    // The audio writer, then the state as the settings left it (before any --at change).
    Status openOutputs (Outputs& outputs, const RenderJob& job, juce::AudioProcessor& processor, double sampleRate, int channels)
    {
        Status status;
        outputs.writer = createAudioWriter (outputs.audio, job.type, sampleRate, channels, job.bits, job.oggQuality, status);
        if (outputs.writer == nullptr)
            return status;

        if (job.stateOut != juce::File())
        {
            outputs.state.emplace (job.stateOut);
            return writeStateFile (processor, *outputs.state);
        }

        return Status::success();
    }

    void prepareToRender (zep::Processor& processor, double sampleRate, int blockSize)
    {
        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        processor.product->takeMeterPeak();
    }

    // The whole input through the processor into the writer, block by block, with the
    // --at changes applied as the render reaches them; changes past the end are warned of.
    Status processBlocks (const RenderJob& job, const Settings& settings, juce::AudioFormatReader& reader, zep::Processor& processor,
                          juce::AudioFormatWriter& writer, RenderResult& result, const ProgressCallback& progress)
    {
        const int channels = static_cast<int> (reader.numChannels);
        const double sampleRate = reader.sampleRate;
        const juce::int64 length = reader.lengthInSamples;
        const int blockSize = job.blockSize;

        juce::AudioBuffer<float> inputBuffer (channels, blockSize);
        juce::AudioBuffer<float> outputBuffer (channels, blockSize);
        juce::MidiBuffer midi;
        auto& report = result.report;
        auto& analysis = report.analysis.emplace (sampleRate);
        const auto& parameters = processor.getParameters();
        const auto schedule = scheduleChanges (settings.timedValues, sampleRate);
        size_t nextChange = 0;

        for (juce::int64 position = 0; position < length;)
        {
            // A change due here goes in before the block that starts here, as a host's
            // automation does at a block boundary; a block ends where the next change is due.
            for (; nextChange < schedule.size() && schedule[nextChange].sample <= position; ++nextChange)
                parameters[schedule[nextChange].change->index]->setValueNotifyingHost (schedule[nextChange].change->value);

            juce::int64 end = std::min<juce::int64> (position + blockSize, length);
            if (nextChange < schedule.size())
                end = std::min (end, schedule[nextChange].sample);
            const int n = static_cast<int> (end - position);
            const bool bypassed = isBypassed (processor);
            report.bypassed = report.bypassed && bypassed;

            // Views of exactly n samples on the preallocated buffers: the last block is shorter.
            juce::AudioBuffer<float> in (inputBuffer.getArrayOfWritePointers(), channels, n);
            juce::AudioBuffer<float> out (outputBuffer.getArrayOfWritePointers(), channels, n);

            if (! reader.read (&in, 0, n, position, true, true))
                return Status::io ("input '" + job.input.getFullPathName() + "': read error at sample " + juce::String (position)
                                   + " (the file is damaged there)");

            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, 0, in, c, 0, n);

            processor.processBlock (out, midi);

            // The meter still moves while bypassed, but nothing of it reaches the output.
            const float reduction = processor.product->takeMeterPeak();
            analysis.addBlock (in, out, n, bypassed ? 0.0f : reduction);

            if (! writer.writeFromAudioSampleBuffer (out, 0, n))
                return Status::io ("cannot write '" + job.output.getFullPathName() + "' (disk full?)");

            position += n;
            if (progress)
                progress (position, length, sampleRate);

            // Stopped here, the pending files are deleted as they go out of scope.
            if (interrupted())
                return interruptedStatus();
        }

        for (; nextChange < schedule.size(); ++nextChange)
            result.warnings.add ("--at " + schedule[nextChange].change->argument + ": sample " + juce::String (schedule[nextChange].sample)
                                 + " lies past the end of '" + job.input.getFileName() + "' (" + juce::String (length)
                                 + " samples); the change was never applied");

        analysis.finish();
        processor.releaseResources();
        return Status::success();
    }

    // Closes the audio file (the writer writes its header then) and checks what it holds.
    Status finishAudio (Outputs& outputs, const RenderJob& job)
    {
        outputs.writer.reset();

        if (outputs.audio.temporary().getSize() == 0)
            return Status::io ("cannot write '" + job.output.getFullPathName() + "'");

        if (job.type == FileType::wav && job.bits == 32)
            return finishFloatWavHeader (outputs.audio.temporary());

        return Status::success();
    }

    Status writePlot (Outputs& outputs, const RenderJob& job, const Settings& settings, const RenderReport& report)
    {
        if (job.plot == juce::File())
            return Status::success();

        outputs.plot.emplace (job.plot);
        const PlotCaption caption { "Vantrel: " + settings.description + (report.bypassed ? " (bypassed)" : ""),
                                    job.input.getFileName() + "  " + zep::formatGeneral (report.sampleRate) + " Hz "
                                        + channelName (report.numChannels) };

        const std::scoped_lock lock (plotLock);
        return writePng (drawLevelPlot (*report.analysis, caption), *outputs.plot);
    }

    // Everything is complete: put the files in place, unless the run is being stopped
    // (an interrupted run writes nothing it had not finished before the signal).
    Status commitOutputs (Outputs& outputs)
    {
        if (interrupted())
            return interruptedStatus();

        for (auto* file : { &outputs.audio, outputs.plot ? &*outputs.plot : nullptr, outputs.state ? &*outputs.state : nullptr })
            if (file != nullptr)
                if (auto committed = file->commit(); ! committed.ok())
                    return committed;

        return Status::success();
    }
} // namespace

RenderResult renderJob (const RenderJob& job, const Settings& settings, const ProgressCallback& progress)
{
    RenderResult result;
    auto fail = [&result] (Status status) {
        result.status = std::move (status);
        return std::move (result);
    };

    Status status;
    auto input = openInput (job.input, status);
    if (! input)
        return fail (status);

    auto& reader = *input->reader;
    const int channels = static_cast<int> (reader.numChannels);

    zep::Processor processor;
    if (auto setUp = setUpProcessor (processor, channels, settings); ! setUp.ok())
        return fail (setUp);

    result.report = reportFor (job, *input, settings, processor);

    Outputs outputs (job);
    if (auto opened = openOutputs (outputs, job, processor, reader.sampleRate, channels); ! opened.ok())
        return fail (opened);

    prepareToRender (processor, reader.sampleRate, job.blockSize);

    if (auto processed = processBlocks (job, settings, reader, processor, *outputs.writer, result, progress); ! processed.ok())
        return fail (processed);

    if (auto finished = finishAudio (outputs, job); ! finished.ok())
        return fail (finished);

    if (auto written = writePlot (outputs, job, settings, result.report); ! written.ok())
        return fail (written);

    if (auto committed = commitOutputs (outputs); ! committed.ok())
        return fail (committed);

    return result;
}

RenderResult renderFile (const Options& options, const ProgressCallback& progress)
{
    // The paths first (nothing is opened), then the settings: a bad preset or value is
    // reported before any file is read.
    const auto job = jobFor (options);
    if (auto status = checkOutputPaths (job, options.stateIn); ! status.ok())
        return { status, {}, {} };

    Settings settings;
    {
        zep::Processor processor;
        if (auto status = resolveSettings (processor, options, settings); ! status.ok())
            return { status, {}, settings.warnings };
    }

    auto result = renderJob (job, settings, progress);
    result.warnings.addArray (settings.warnings);
    return result;
}

} // namespace vrender
