/*
 * Measures the compressor offline at kMeasureRate, producing a static curve and a step response.
 * The curve feeds a steady sine at each level, then reads the output level and mean gain reduction
 * after a settling time. The step response processes one sample at a time through low and high
 * tone bursts, recording each sample's reduction and the engine's compressSeconds. Bench builds a
 * two-channel processor around a compressor it keeps a reference to, applies the settings and
 * prepares it; Tone supplies a phase-continuous sine. The StepResponse methods then derive attack,
 * release and settled reduction from those arrays and the burst boundaries.
 */
#include "tools/render/Measurement.h"

#include "product/CompressorProduct.h"
#include "shell/Processor.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace vrender
{
namespace
{
    // A stereo processor as a host prepares it, at the settings. It hosts a
    // compressor made here, so that the step response can read the engine's state.
    struct Bench
    {
        // Declared before processor, so it is bound to *made before the unique_ptr is moved into
        // the processor, which then owns the object the reference points to.
        client::Product& compressor;
        zep::Processor processor;
        bool bypassed;

        Bench (const Settings& settings, int blockSize) : Bench (std::make_unique<client::Product>(), settings, blockSize) {}

        Bench (std::unique_ptr<client::Product> made, const Settings& settings, int blockSize)
            : compressor (*made),
              processor (std::move (made))
        {
            applySettings (processor, settings);
            // Bypass is read once from the applied settings; while bypassed, every reduction
            // reading is 0.
            bypassed = isBypassed (processor);
            processor.setNonRealtime (true);
            processor.setRateAndBufferSizeDetails (kMeasureRate, blockSize);
            processor.prepareToPlay (kMeasureRate, blockSize);
            // Called once before any audio, with its value discarded, so the first reading after a
            // block is not mixed with anything from set-up.
            compressor.takeMeterPeak();
        }

        // The gain reduction the meter would show for the block just processed.
        float takeReduction() { return bypassed ? 0.0f : compressor.takeMeterPeak(); }
    };

    // A sine tone whose phase runs on from block to block.
    struct Tone
    {
        double phase = 0.0;
        // Phase step per sample at kToneHz. The fmod keeps the phase within one cycle, so
        // precision does not drift over long runs.
        const double increment = juce::MathConstants<double>::twoPi * kToneHz / kMeasureRate;

        void fill (juce::AudioBuffer<float>& buffer, int samples, double amplitude)
        {
            for (int s = 0; s < samples; ++s)
            {
                const auto value = static_cast<float> (amplitude * std::sin (phase));
                // Every channel gets the same value.
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    buffer.setSample (c, s, value);
                phase = std::fmod (phase + increment, juce::MathConstants<double>::twoPi);
            }
        }
    };

    // Decibels to linear gain: -6 dB gives about 0.501 and 0 dB gives 1.
    double gainFor (double dB)
    {
        return std::pow (10.0, dB / 20.0);
    }

    CurvePoint measureLevel (const Settings& settings, const CurveSettings& curve, float levelDb)
    {
        constexpr int block = 32; // the engine's own sub-block: one meter reading per call
        Bench bench (settings, block);
        Tone tone;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        // Both durations in samples; the loop runs through their sum in 32-sample blocks.
        const auto settle = static_cast<juce::int64> (curve.settleSeconds * kMeasureRate);
        const auto measure = static_cast<juce::int64> (curve.measureSeconds * kMeasureRate);
        const double amplitude = gainFor (levelDb);
        double squares = 0.0, reduction = 0.0;
        juce::int64 values = 0;
        int readings = 0;

        for (juce::int64 done = 0; done < settle + measure; done += block)
        {
            // The last block may be shorter; view wraps the same storage with only n samples.
            const int n = static_cast<int> (std::min<juce::int64> (block, settle + measure - done));
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
            tone.fill (view, n, amplitude);
            bench.processor.processBlock (view, midi);
            const float r = bench.takeReduction();

            // Only blocks starting at or after the settle point count; reduction averages one
            // meter reading per counted block.
            if (done >= settle)
            {
                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < n; ++s)
                        squares += static_cast<double> (view.getSample (c, s)) * view.getSample (c, s);
                values += 2 * n;
                reduction += r;
                ++readings;
            }
        }

        // A sine's peak is its RMS times sqrt(2): the output is stated on the input's scale.
        const double meanSquare = values > 0 ? squares / static_cast<double> (values) : 0.0;
        CurvePoint point;
        point.inputDb = levelDb;
        // 10 log10 of twice the mean square is the peak of a sine with that RMS. A full-scale sine
        // has a mean square of 0.5, which gives 0 dB and matches a 0 dB input. Silence gives -200.
        point.outputDb = meanSquare > 0.0 ? static_cast<float> (10.0 * std::log10 (2.0 * meanSquare)) : -200.0f;
        point.reductionDb = readings > 0 ? static_cast<float> (reduction / readings) : 0.0f;
        return point;
    }
} // namespace

std::vector<CurvePoint> measureCurve (const Settings& settings, const CurveSettings& curve)
{
    std::vector<float> levels;
    // Levels go from fromDb in stepDb steps while they stay within toDb, with a 1e-4 tolerance so
    // toDb itself survives float rounding: -60 to 0 in steps of 6 gives 11 levels.
    for (int i = 0;; ++i)
    {
        const float level = curve.fromDb + curve.stepDb * static_cast<float> (i);
        if (level > curve.toDb + 1.0e-4f)
            break;
        levels.push_back (level);
    }

    std::vector<CurvePoint> points (levels.size());
    // The atomic counter hands each index to exactly one thread. Each thread writes only its own
    // element of points, with its own Bench, so no lock is needed; join finishes all writes before
    // the return.
    std::atomic<size_t> next { 0 };
    auto work = [&] {
        for (size_t i; (i = next.fetch_add (1)) < levels.size();)
            points[i] = measureLevel (settings, curve, levels[i]);
    };

    std::thread helper (work);
    work();
    helper.join();
    return points;
}

float StepResponse::reductionAt (double seconds) const
{
    // Picks the nearest recorded sample, clamped to the first and last; nothing recorded gives 0.
    if (reductionDb.empty())
        return 0.0f;
    const auto i =
        static_cast<size_t> (juce::jlimit (0.0, static_cast<double> (reductionDb.size() - 1), std::round (seconds * sampleRate)));
    return reductionDb[i];
}

float StepResponse::settledReduction() const
{
    // Averages the 50 ms just before the long burst ends (2400 samples at 48 kHz), and returns 0
    // when that stretch lies outside the recording.
    const auto end = static_cast<size_t> (longBurstEnd() * sampleRate);
    const auto span = static_cast<size_t> (0.05 * sampleRate);
    if (end > reductionDb.size() || end < span)
        return 0.0f;

    double sum = 0.0;
    for (size_t i = end - span; i < end; ++i)
        sum += reductionDb[i];
    return static_cast<float> (sum / static_cast<double> (span));
}

double StepResponse::attackSeconds() const
{
    // Attack is the time from the long burst's start to the first sample at 90% of the settled
    // reduction, counting that sample; -1 when there is no reduction or the target is never
    // reached.
    const float target = 0.9f * settledReduction();
    if (target <= 0.0f)
        return -1.0;

    const auto start = static_cast<size_t> (longBurstStart() * sampleRate);
    const auto end = std::min (reductionDb.size(), static_cast<size_t> (longBurstEnd() * sampleRate));
    for (size_t i = start; i < end; ++i)
        if (reductionDb[i] >= target)
            return static_cast<double> (i - start + 1) / sampleRate;
    return -1.0;
}

double StepResponse::releaseSeconds (bool afterLongBurst) const
{
    // The short burst's release runs until the long burst starts; the long burst's runs to the end
    // of the recording.
    const double from = afterLongBurst ? longBurstEnd() : shortBurstEnd();
    const double until = afterLongBurst ? totalSeconds() : longBurstStart();
    const auto start = static_cast<size_t> (from * sampleRate);
    const auto end = std::min (reductionDb.size(), static_cast<size_t> (until * sampleRate));
    if (start == 0 || start >= end)
        return -1.0;

    // The target is 10% of the reduction on the burst's last sample; the result counts samples
    // until the reduction falls to it, or -1.
    const float target = 0.1f * reductionDb[start - 1];
    if (target <= 0.0f)
        return -1.0;

    for (size_t i = start; i < end; ++i)
        if (reductionDb[i] <= target)
            return static_cast<double> (i - start + 1) / sampleRate;
    return -1.0;
}

float StepResponse::attackTimeAtEnd (bool longBurst) const
{
    // compressSeconds on the last sample of the chosen burst, or 0 when that index is outside the
    // recording.
    const auto i = static_cast<size_t> ((longBurst ? longBurstEnd() : shortBurstEnd()) * sampleRate);
    return i > 0 && i <= attackTime.size() ? attackTime[i - 1] : 0.0f;
}

StepResponse measureStep (const Settings& settings, const StepSettings& steps)
{
    StepResponse response;
    response.steps = steps;

    // A block size of 1 gives one meter reading per sample, which reductionAt and the attack and
    // release searches rely on.
    Bench bench (settings, 1);
    response.bypassed = bench.bypassed;
    Tone tone;
    juce::AudioBuffer<float> sample (2, 1);
    juce::MidiBuffer midi;

    const auto total = static_cast<size_t> (response.totalSeconds() * kMeasureRate);
    const auto low = gainFor (steps.lowDb), high = gainFor (steps.highDb);
    response.reductionDb.reserve (total);
    response.attackTime.reserve (total);

    for (size_t i = 0; i < total; ++i)
    {
        const double t = static_cast<double> (i) / kMeasureRate;
        // The tone is loud inside either burst and low everywhere else.
        const bool loud = (t >= response.shortBurstStart() && t < response.shortBurstEnd())
            || (t >= response.longBurstStart() && t < response.longBurstEnd());
        tone.fill (sample, 1, loud ? high : low);
        bench.processor.processBlock (sample, midi);
        response.reductionDb.push_back (bench.takeReduction());
        // Read straight from the engine after each sample; this is why Bench keeps a reference to
        // the compressor it hands to the processor.
        response.attackTime.push_back (bench.compressor.engine.compressSeconds);
    }

    return response;
}

} // namespace vrender
