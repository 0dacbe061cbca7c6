// How the product turns parameter values into engine settings, its sub-block
// loop, and the published gain-reduction peak.

#include "product/CompressorProduct.h"
#include "product/ParameterIds.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
// A parameter view over values the test owns.
struct TestView
{
    // Copies the initial values into the fixed atomics and gives the view one pointer per initial
    // value. A shorter list therefore models missing parameters. The view points into this object,
    // so a TestView must stay in place while its view is used.
    explicit TestView (std::vector<float> initial)
    {
        for (size_t i = 0; i < initial.size(); ++i)
        {
            values[i].store (initial[i]);
            view.values.push_back (&values[i]);
        }
    }

    // Stores a new value without changing how many entries the view has.
    void set (int index, float v) { values[static_cast<size_t> (index)].store (v); }

    std::array<std::atomic<float>, 8> values {};
    zep::ParamView view;
};

// The parameter defaults, in declaration order.
std::vector<float> defaults()
{
    // In declaration order: input 0 dB, output 5 dB, attack position 3, release position 5, ratio
    // index 0, mix 1, clean 0.
    return { 0.0f, 5.0f, 3.0f, 5.0f, 0.0f, 1.0f, 0.0f };
}

// Every helper product is prepared with a 512-sample block at the given rate and channel count.
std::unique_ptr<client::Product> preparedProduct (double rate = 48000.0, int channels = 2)
{
    auto product = std::make_unique<client::Product>();
    product->prepare (rate, 512, channels);
    return product;
}

// Uses a fresh product per call with one value changed from the defaults, and returns the chosen
// engine field through a pointer to member.
float settingAfter (int index, float value, float vt::FetCompressor::*field)
{
    auto product = preparedProduct();
    TestView view (defaults());
    view.set (index, value);
    product->applySettings (view.view);
    return product->engine.*field;
}

// The same 220 Hz sine is written to every channel.
juce::AudioBuffer<float> sine (int channels, int samples, float amplitude, double rate = 48000.0)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int s = 0; s < samples; ++s)
            buffer.setSample (c, s, amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * s / rate)));
    return buffer;
}
} // namespace

// Both gains are limited to -24..+24 dB on output and -24..+36 dB on input. For example, -30 dB in
// gives 10^(-24/20) = 0.0631, and the output uses exp(dB x ln10/20), written as 0.115129255. Mix
// is clamped to 0..1.
TEST (ProductMapping, GainsAreLimitedToTheirRanges)
{
    using E = vt::FetCompressor;
    struct Case
    {
        int index;
        float value;
        float E::*field;
        float expected;
    };
    const Case cases[] = {
        { client::kInput, -24.0f, &E::inGainTarget, 0.063095741f },
        { client::kInput, -30.0f, &E::inGainTarget, 0.063095741f },
        { client::kInput, 36.0f, &E::inGainTarget, 63.095745f },
        { client::kInput, 40.0f, &E::inGainTarget, 63.095745f },
        { client::kOutput, 24.0f, &E::outGainTarget, std::exp (24.0f * 0.115129255f) },
        { client::kOutput, 30.0f, &E::outGainTarget, std::exp (24.0f * 0.115129255f) },
        { client::kOutput, -99.0f, &E::outGainTarget, 0.063095741f },
        { client::kMix, -0.5f, &E::wetTarget, 0.0f },
        { client::kMix, 1.5f, &E::wetTarget, 1.0f },
        { client::kMix, 0.35f, &E::wetTarget, 0.35f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (settingAfter (c.index, c.value, c.field), c.expected) << "index " << c.index << " value " << c.value;
}

TEST (ProductMapping, RatioRoundsToTheNearestChoiceAndSetsTheCurve)
{
    // Ratio values round to the nearest index and are clamped to 0..4: 3.6 gives 4 and 7 gives 4.
    // Halves go to the even index, so both 1.5 and 2.5 give 2.
    const std::pair<float, int> cases[] = { { 3.4f, 3 }, { 3.6f, 4 }, { 7.0f, 4 }, { -2.0f, 0 }, { 2.5f, 2 }, { 1.5f, 2 }, { 0.0f, 0 } };
    for (const auto& [value, index] : cases)
    {
        auto product = preparedProduct();
        TestView view (defaults());
        view.set (client::kRatio, value);
        product->applySettings (view.view);
        EXPECT_EQ (product->engine.ratioIndex, index) << value;
    }

    struct Curve
    {
        int index;
        float slope, knee, threshold, drive;
    };
    // Slope, knee, threshold and drive per ratio index. Index 4 ("ALL") alone lowers the threshold
    // to -23 and raises the drive to 4.5 in the default colour voicing.
    const Curve curves[] = {
        { 0, 3, 8, -20, 1.5f }, { 1, 7, 6, -20, 1.5f }, { 2, 11, 5, -20, 1.5f }, { 3, 19, 4, -20, 1.5f }, { 4, 24, 3, -23, 4.5f }
    };
    for (const auto& c : curves)
    {
        auto product = preparedProduct();
        TestView view (defaults());
        view.set (client::kRatio, static_cast<float> (c.index));
        product->applySettings (view.view);
        EXPECT_EQ (product->engine.slope, c.slope);
        EXPECT_EQ (product->engine.kneeDb, c.knee);
        EXPECT_EQ (product->engine.thresholdDb, c.threshold);
        EXPECT_EQ (product->engine.drive, c.drive);
    }
}

TEST (ProductMapping, CleanSwitchesAboveOneHalf)
{
    // Clean counts only above 0.5. At exactly 0.5 the colour voicing (1) stays with drive 1.5,
    // while 0.51 selects colour 0 with drive 1.0.
    for (const auto& [value, colour] : { std::pair { 0.5f, 1 }, std::pair { 0.51f, 0 }, std::pair { 1.0f, 0 }, std::pair { 0.0f, 1 } })
    {
        auto product = preparedProduct();
        TestView view (defaults());
        view.set (client::kClean, value);
        product->applySettings (view.view);
        EXPECT_EQ (product->engine.colour, colour) << value;
        EXPECT_EQ (product->engine.drive, colour == 1 ? 1.5f : 1.0f) << value;
    }
}

TEST (ProductMapping, AttackAndReleaseFollowTheirTimeLaws)
{
    const double fs = 48000.0;
    // The attack coefficient is exp(-1 / (t x fs)). At 0.8 ms and 48 kHz that is exp(-1 / 38.4).
    // The multiplier gives the second stage's longer time.
    auto attackCoef = [&] (double seconds, double multiplier = 1.0) {
        return static_cast<float> (std::exp (-1.0 / (multiplier * seconds * fs)));
    };

    auto product = preparedProduct (fs);
    TestView view (defaults());
    // Attack positions at or below 1 give 0.8 ms, and 7 or above give 20 µs, so both ends are
    // clamped. The smoothing stage uses eight times the attack time.
    for (const auto& [position, seconds] :
         { std::pair { 0.0f, 0.0008f }, std::pair { 1.0f, 0.0008f }, std::pair { 9.0f, 20.0e-6f }, std::pair { 7.0f, 20.0e-6f } })
    {
        view.set (client::kAttack, position);
        product->applySettings (view.view);
        EXPECT_NEAR (product->engine.attackCoef, attackCoef (seconds), 2.0e-6f) << position;
        // The exact comparison is made only at the 0.8 ms end, where the float time is known to
        // pass through double before one final rounding.
        if (position <= 1.0f)
        {
            // Exactly as written: the float time widened to double, exp in double, rounded once.
            EXPECT_EQ (product->engine.attackCoef, static_cast<float> (std::exp (-1.0 / (1.0 * static_cast<double> (0.0008f) * fs))));
            EXPECT_EQ (product->engine.grSmoothCoef,
                       static_cast<float> (std::exp (-1.0 / (static_cast<double> (0.0008f) * 8.0 * 1.0 * fs))));
        }
        EXPECT_NEAR (product->engine.grSmoothCoef, attackCoef (seconds, 8.0), 2.0e-6f) << position;
    }

    // Release positions 0 and 1 both give 1.1 s, 9 gives 50 ms, and 4 gives 0.2345 s, each within
    // 0.1 per cent.
    for (const auto& [position, seconds] :
         { std::pair { 0.0f, 1.1f }, std::pair { 1.0f, 1.1f }, std::pair { 9.0f, 0.05f }, std::pair { 4.0f, 0.2345f } })
    {
        view.set (client::kRelease, position);
        product->applySettings (view.view);
        EXPECT_NEAR (product->engine.releaseSeconds, seconds, seconds * 1.0e-3f) << position;
    }

    // "ALL" stretches the attack 20 times, the second stage 12.8 times, and shortens the release to 0.3.
    view.set (client::kAttack, 1.0f);
    view.set (client::kRelease, 1.0f);
    view.set (client::kRatio, 4.0f);
    product->applySettings (view.view);
    // Under "ALL", 0.8 ms x 20 = 16 ms for the attack, 0.8 ms x 12.8 = 10.24 ms for the second
    // stage, and 1.1 s x 0.3 = 0.33 s for the release.
    EXPECT_NEAR (product->engine.attackCoef, attackCoef (0.016), 1.0e-6f);
    EXPECT_NEAR (product->engine.grSmoothCoef, attackCoef (0.0008 * 12.8), 1.0e-6f);
    EXPECT_NEAR (product->engine.releaseSeconds, 0.33f, 1.0e-6f);
}

TEST (ProductMapping, NonFiniteValuesReadAsZero)
{
    // A host or a damaged project may deliver NaN or infinity; each reads like a
    // missing value instead of indexing the ratio tables or passing the limits.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    // With every entry non-finite, each value reads as 0. That gives ratio index 0, unity gains, a
    // fully dry mix, the colour voicing (0 is not above 0.5) and finite time constants.
    for (float bad : { nan, inf, -inf })
    {
        auto product = preparedProduct();
        TestView view ({ bad, bad, bad, bad, bad, bad, bad });
        product->applySettings (view.view);

        EXPECT_EQ (product->engine.ratioIndex, 0) << bad;
        EXPECT_FLOAT_EQ (product->engine.inGainTarget, 1.0f) << bad;
        EXPECT_FLOAT_EQ (product->engine.outGainTarget, 1.0f) << bad;
        EXPECT_EQ (product->engine.wetTarget, 0.0f) << bad;
        EXPECT_EQ (product->engine.colour, 1) << bad;
        EXPECT_TRUE (std::isfinite (product->engine.attackCoef)) << bad;
        EXPECT_TRUE (std::isfinite (product->engine.releaseSeconds)) << bad;
    }
}

TEST (ProductMapping, MissingViewEntriesReadAsZeroAndColour)
{
    auto product = preparedProduct();
    // Entries past the second read as 0: attack position 0 gives 0.8 ms, release position 0 gives
    // 1.1 s, and clean 0 keeps the colour voicing.
    TestView view ({ 0.0f, 0.0f }); // only the two gains
    product->applySettings (view.view);

    EXPECT_FLOAT_EQ (product->engine.inGainTarget, 1.0f);
    EXPECT_FLOAT_EQ (product->engine.outGainTarget, 1.0f);
    EXPECT_EQ (product->engine.attackCoef, static_cast<float> (std::exp (-1.0 / (0.0008f * 48000.0))));
    EXPECT_FLOAT_EQ (product->engine.releaseSeconds, 1.1f);
    EXPECT_EQ (product->engine.ratioIndex, 0);
    EXPECT_EQ (product->engine.wetTarget, 0.0f) << "a missing mix is dry only";
    EXPECT_EQ (product->engine.colour, 1) << "a missing clean entry selects the colour voicing";

    // A view with no entries at all also selects the colour voicing.
    zep::ParamView empty;
    product->applySettings (empty);
    EXPECT_EQ (product->engine.colour, 1);
}

// The first applySettings after prepare sets the smoothed input gain and wet level equal to their
// targets and clears snapSmoothing. A later change only moves the target.
TEST (ProductMapping, FirstBlockAfterResetSnapsTheSmoothedGains)
{
    auto product = preparedProduct();
    TestView view (defaults());
    view.set (client::kInput, 12.0f);
    view.set (client::kMix, 0.4f);
    product->applySettings (view.view);
    EXPECT_EQ (product->engine.inGain, product->engine.inGainTarget);
    EXPECT_EQ (product->engine.wet, 0.4f);
    EXPECT_FALSE (product->engine.snapSmoothing);

    view.set (client::kInput, 0.0f);
    product->applySettings (view.view);
    EXPECT_NE (product->engine.inGain, product->engine.inGainTarget) << "later changes glide inside the engine";
}

// A rate of 0 falls back to 44100 Hz, and six channels are limited to two. The hold time is a
// tenth of a second in samples: 4410 at 44100 Hz and 4800 at 48 kHz.
TEST (ProductMapping, PrepareFallsBackTo44100AndLimitsChannels)
{
    auto product = std::make_unique<client::Product>();
    product->prepare (0.0, 512, 6);
    EXPECT_EQ (product->engine.sampleRate, 44100.0);
    EXPECT_EQ (product->engine.numChannels, 2);
    EXPECT_EQ (product->engine.holdSamples, 4410);

    product->prepare (48000.0, 64, 1);
    EXPECT_EQ (product->engine.numChannels, 1);
    EXPECT_EQ (product->engine.holdSamples, 4800);
    EXPECT_EQ (product->latencySamples(), 0);

    // NaN, infinity and negative rates all fall back to 44100 Hz, while a huge finite rate is
    // capped at 10 MHz.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1.0 })
    {
        product->prepare (bad, 64, 2);
        EXPECT_EQ (product->engine.sampleRate, 44100.0) << bad;
    }
    product->prepare (1.0e15, 64, 2);
    EXPECT_EQ (product->engine.sampleRate, 10.0e6) << "absurd rates are limited";
}

// 100 samples split into engine calls of 32, 32, 32 and 4. The published peak is the largest grDb
// seen after any call, not the final one.
TEST (ProductProcessing, RunsTheEngineIn32SampleSubBlocksAndPublishesTheirPeak)
{
    // The product's output equals the engine run on 32, 32, 32 and 4 samples,
    // and the published peak is the largest reduction after any of those calls.
    auto product = preparedProduct();
    TestView view (defaults());
    view.set (client::kInput, 30.0f);
    view.set (client::kAttack, 7.0f);

    // The reference applies the same settings once and then runs its engine directly on a copy,
    // reproducing the product's sub-block loop by hand.
    auto reference = preparedProduct();
    reference->applySettings (view.view);

    auto buffer = sine (2, 100, 0.5f);
    auto expected = buffer;
    product->process (buffer, view.view);

    float peak = 0.0f;
    for (int offset = 0; offset < 100; offset += 32)
    {
        float* pointers[2] = { expected.getWritePointer (0, offset), expected.getWritePointer (1, offset) };
        reference->engine.process (pointers, 2, std::min (32, 100 - offset));
        peak = std::max (peak, reference->engine.grDb);
    }

    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 100; ++s)
            ASSERT_EQ (buffer.getSample (c, s), expected.getSample (c, s)) << c << ":" << s;

    EXPECT_GT (peak, 0.0f);
    EXPECT_EQ (product->grPeakDb.load(), peak);
}

// publishMeterPeak keeps the larger value: 8 does not replace 12, but 15 does. Exchanging in 0
// stands for the reader taking the peak, after which a smaller 3 is accepted.
TEST (ProductProcessing, PublishedPeakOnlyRisesUntilTaken)
{
    auto product = std::make_unique<client::Product>();
    product->grPeakDb.store (12.0f);
    product->publishMeterPeak (8.0f);
    EXPECT_EQ (product->grPeakDb.load(), 12.0f);
    product->publishMeterPeak (15.0f);
    EXPECT_EQ (product->grPeakDb.load(), 15.0f);

    EXPECT_EQ (product->grPeakDb.exchange (0.0f), 15.0f);
    product->publishMeterPeak (3.0f);
    EXPECT_EQ (product->grPeakDb.load(), 3.0f);

    // reset clears the published peak to 0.
    product->reset();
    EXPECT_EQ (product->grPeakDb.load(), 0.0f) << "after reset the next reader gets 0";
}

// Only channels 0 and 1 are processed. Mono processes channel 0 alone, and channels 2 and 3 of a
// four-channel buffer stay bit-identical to the input.
TEST (ProductProcessing, ProcessesAtMostTheFirstTwoChannels)
{
    TestView view (defaults());
    view.set (client::kInput, 20.0f);

    // Mono: only channel 0 moves (no second pointer is formed).
    auto mono = preparedProduct (48000.0, 1);
    auto monoBuffer = sine (1, 256, 0.3f);
    const auto monoInput = monoBuffer;
    mono->process (monoBuffer, view.view);
    EXPECT_NE (monoBuffer.getSample (0, 200), monoInput.getSample (0, 200));

    // Four channels: 0 and 1 processed, 2 and 3 untouched.
    auto quad = preparedProduct (48000.0, 4);
    auto quadBuffer = sine (4, 256, 0.3f);
    const auto quadInput = quadBuffer;
    quad->process (quadBuffer, view.view);
    EXPECT_NE (quadBuffer.getSample (1, 200), quadInput.getSample (1, 200));
    for (int c = 2; c < 4; ++c)
        for (int s = 0; s < 256; ++s)
            ASSERT_EQ (quadBuffer.getSample (c, s), quadInput.getSample (c, s));
}

// A 0.1-second loud sine drives the envelope above 10 dB. Processing a zero-channel buffer of 4800
// samples must still let it decay, so time passes even without audio.
TEST (ProductProcessing, ABufferWithoutChannelsStillMovesTheEnvelopes)
{
    auto product = preparedProduct();
    TestView view (defaults());
    view.set (client::kInput, 30.0f);
    auto loud = sine (2, 4800, 0.8f);
    product->process (loud, view.view);
    const float reduced = product->engine.envDb;
    ASSERT_GT (reduced, 10.0f);

    juce::AudioBuffer<float> noChannels (0, 4800);
    product->process (noChannels, view.view);
    EXPECT_LT (product->engine.envDb, reduced);
}

// The settings are computed again only when a value or the sample rate changed:
// one product taken through a sequence of changes must always hold exactly the
// settings a fresh product computes from the same values at the same rate.
TEST (ProductMapping, ReusedSettingsFollowEveryChangedValueAndRate)
{
    // One step sets a parameter value and may also change the sample rate.
    struct Step
    {
        double rate;
        int index;
        float value;
    };
    const Step steps[] = {
        { 48000.0, client::kInput, 0.0f }, // the defaults
        { 48000.0, client::kInput, 6.0f },   { 48000.0, client::kOutput, -3.0f },
        { 48000.0, client::kAttack, 7.0f },  { 48000.0, client::kRelease, 1.0f },
        { 48000.0, client::kRatio, 4.0f }, // "ALL": every time constant changes
        { 48000.0, client::kMix, 0.25f },    { 48000.0, client::kClean, 1.0f },
        { 96000.0, client::kClean, 1.0f },                                                // only the rate changes
        { 96000.0, client::kAttack, -0.0f },                                              // 0 and -0 read the same; both below 1
        { 96000.0, client::kAttack, 0.0f },  { 96000.0, client::kRatio, std::nanf ("") }, // reads as 0
    };

    auto reused = preparedProduct (steps[0].rate);
    TestView reusedView (defaults());
    std::vector<float> values = defaults();
    double rate = steps[0].rate;

    for (const auto& step : steps)
    {
        // A rate change goes through prepare, as a host would call it, before the new value is
        // applied.
        if (step.rate != rate)
        {
            reused->prepare (step.rate, 512, 2);
            rate = step.rate;
        }
        reusedView.set (step.index, step.value);
        values[static_cast<size_t> (step.index)] = step.value;
        reused->applySettings (reusedView.view);
        // The repeated call, with nothing changed, must leave every setting exactly as it is.
        reused->applySettings (reusedView.view); // a block without changes

        // A fresh product prepared at the current rate and given the accumulated values is the
        // reference each step must match.
        auto fresh = preparedProduct (rate);
        TestView freshView (values);
        fresh->applySettings (freshView.view);

        const auto& a = reused->engine;
        const auto& b = fresh->engine;
        // Settings are compared by bytes, so 0 against -0, or a different rounding, counts as a
        // mismatch.
        const auto same = [] (float x, float y) { return std::memcmp (&x, &y, sizeof x) == 0; };
        const std::string where = "rate " + std::to_string (rate) + " index " + std::to_string (step.index);
        EXPECT_TRUE (same (a.inGainTarget, b.inGainTarget) && same (a.outGainTarget, b.outGainTarget) && same (a.wetTarget, b.wetTarget)
                     && same (a.attackCoef, b.attackCoef) && same (a.releaseSeconds, b.releaseSeconds)
                     && same (a.grSmoothCoef, b.grSmoothCoef) && same (a.slope, b.slope) && same (a.kneeDb, b.kneeDb)
                     && same (a.thresholdDb, b.thresholdDb) && same (a.drive, b.drive) && a.ratioIndex == b.ratioIndex
                     && a.colour == b.colour)
            << where;
    }
}
