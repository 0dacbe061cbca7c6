// The pictures' numbers: the static curve measured through the processor against
// the engine's own gain computer, the step response's release against the engine's
// time constant, and the pictures themselves written as PNG.

#include "RenderTestSupport.h"

#include "tools/render/CurvePlot.h"
#include "tools/render/Measurement.h"
#include "tools/render/Pictures.h"

#include "product/CompressorProduct.h"
#include "shell/Processor.h"

#include <cmath>

using namespace rendertest;

namespace
{
// Checks the renderer's measurements against a model of the engine. settingsFor turns --set
// strings into resolved settings through the same parse and resolve calls the command line uses,
// and engineFor sets a product's engine from those settings. steadyReduction then solves that
// engine's feedback gain computer, so each point of the measured static curve has an expected
// reduction. The step's release is checked against the engine's release time and a bypassed curve
// against the one-to-one line. The picture tests check the written PNGs, the comparison labels,
// the refusals and the shared reduction axis.
vrender::Settings settingsFor (const std::vector<const char*>& sets)
{
    juce::StringArray arguments { "--curve", "c.png" };
    for (const auto* set : sets)
        arguments.addArray (juce::StringArray { "--set", set });
    const auto parsed = vrender::parseArguments (arguments);
    EXPECT_TRUE (parsed.status.ok()) << parsed.status.message;

    zep::Processor processor;
    vrender::Settings settings;
    const auto status = vrender::resolveSettings (processor, parsed.options, settings);
    EXPECT_TRUE (status.ok()) << status.message;
    return settings;
}

// The engine as the product sets it for these settings.
vt::FetCompressor engineFor (const vrender::Settings& settings)
{
    auto made = std::make_unique<client::Product>();
    auto& product = *made;
    zep::Processor processor (std::move (made));
    vrender::applySettings (processor, settings);
    processor.prepareToPlay (vrender::kMeasureRate, 32);
    product.applySettings (processor.parameterView());
    return product.engine;
}

// The engine's static gain computer: the reduction asked for at a detector level.
float gainComputer (const vt::FetCompressor& e, float levelDb)
{
    // over is the level's distance above the threshold, and the knee spans kneeDb centred on it.
    // Example: threshold -20, knee 10, slope 0.75 and level -10 give over = 10, which is at least
    // half = 5, so the reduction is 0.75 × 10 = 7.5 dB, below the 40 dB cap.
    const float over = levelDb - e.thresholdDb;
    const float half = e.kneeDb * 0.5f;
    if (over <= -half)
        return 0.0f;
    if (over >= half)
        return std::min (40.0f, e.slope * over);
    // The quadratic meets both straight parts: it gives 0 at over = -half and slope × half at over
    // = half. With kneeDb 0 this line is never reached, so there is no division by zero.
    return std::min (40.0f, e.slope * (over + half) * (over + half) / (2.0f * e.kneeDb));
}

// The detector measures the output of its own gain (feedback), so the steady
// reduction R at an input level L solves R = gainComputer(L + input gain - R).
float steadyReduction (const vt::FetCompressor& e, float inputDb)
{
    // inGainTarget is linear, so it is converted to dB before it is added; a target of 2 adds
    // about 6.02 dB.
    const float level = inputDb + 20.0f * std::log10 (e.inGainTarget);
    // With no reduction at the full level there is none at any lower detector level while slope is
    // not negative, so this 0 is exact.
    if (gainComputer (e, level) == 0.0f)
        return 0.0f;
    // Bisection on [0, 40], the computer's own cap. If the reduction asked for at level - r
    // exceeds r, the answer lies above r. Example: knee 0, threshold -20, slope 0.75 and level -10
    // solve R = 0.75 × (10 - R), giving R ≈ 4.29 dB.
    float low = 0.0f, high = 40.0f;
    for (int i = 0; i < 60; ++i)
    {
        const float r = 0.5f * (low + high);
        (gainComputer (e, level - r) > r ? low : high) = r;
    }
    return 0.5f * (low + high);
}
} // namespace

TEST (Measurement, TheCurveFollowsTheEnginesGainComputer)
{
    // Fastest attack and slowest release: the envelope sits on the tone's peaks, as the static computer assumes.
    const std::vector<std::vector<const char*>> cases = {
        { "attack=7", "release=1" },
        { "attack=7", "release=1", "ratio=20", "fetInput=+6" },
        { "attack=7", "release=1", "ratio=8", "clean=on", "fetOutput=0" },
    };

    // -45 to 0 in 5 dB steps includes both ends, which gives the ten points asserted below.
    vrender::CurveSettings levels;
    levels.fromDb = -45.0f;
    levels.toDb = 0.0f;
    levels.stepDb = 5.0f;

    for (const auto& sets : cases)
    {
        const auto settings = settingsFor (sets);
        const auto engine = engineFor (settings);
        // The log of the product of the two linear gains is the sum of the input and output gains
        // in dB.
        const float makeUp = 20.0f * std::log10 (engine.outGainTarget * engine.inGainTarget);
        const auto points = vrender::measureCurve (settings, levels);
        ASSERT_EQ (points.size(), 10u);

        bool belowKnee = false, aboveKnee = false;
        for (const auto& p : points)
        {
            const float expected = steadyReduction (engine, p.inputDb);
            // The tolerance grows with depth, 0.15 dB plus 1 %: for an expected 10 dB it is 0.25
            // dB.
            EXPECT_NEAR (p.reductionDb, expected, 0.15f + 0.01f * expected) << settings.description << " at " << p.inputDb << " dBFS";
            // Out = in + gains - reduction, give or take the saturator's gentle curve.
            EXPECT_NEAR (p.outputDb, p.inputDb + makeUp - p.reductionDb, 0.5f) << settings.description << " at " << p.inputDb << " dBFS";
            // expected is exactly 0 only through steadyReduction's early return, so belowKnee
            // marks a level entirely under the knee.
            belowKnee |= expected == 0.0f;
            aboveKnee |= expected > 6.0f;
        }
        EXPECT_TRUE (belowKnee && aboveKnee) << settings.description; // the levels span the knee
    }
}

// fetInput=+20 is set so a processed tone would differ from its input. The bypassed curve must
// still match its input within 0.01 dB and show exactly zero reduction.
TEST (Measurement, ABypassedCurveIsTheOneToOneLine)
{
    vrender::CurveSettings levels;
    levels.fromDb = -30.0f;
    levels.stepDb = 10.0f;

    for (const auto& p : vrender::measureCurve (settingsFor ({ "bypass=on", "fetInput=+20" }), levels))
    {
        EXPECT_NEAR (p.outputDb, p.inputDb, 0.01f) << p.inputDb;
        EXPECT_EQ (p.reductionDb, 0.0f) << p.inputDb;
    }
}

TEST (Measurement, TheStepsReleaseFollowsTheEnginesReleaseTime)
{
    for (const char* release : { "release=5", "release=2" })
    {
        const auto settings = settingsFor ({ release });
        const auto engine = engineFor (settings);
        const auto step = vrender::measureStep (settings, {});

        // With no accumulated attack, the reduction decays with the base release time: to 10 % in ln(10) of it.
        const double expected = engine.releaseSeconds * std::log (10.0);
        // Worked: if releaseSeconds were 0.1 s, expected would be about 0.230 s, with a 3 %
        // tolerance of about 6.9 ms. Both arguments of releaseSeconds must land within it.
        EXPECT_NEAR (step.releaseSeconds (true), expected, 0.03 * expected) << release;
        EXPECT_NEAR (step.releaseSeconds (false), expected, 0.03 * expected) << release;
        EXPECT_LT (step.attackTimeAtEnd (true), 0.01f) << release;
        // A settled reduction above 3 dB keeps the step deep enough to time. The attack must be
        // positive and under 50 ms.
        EXPECT_GT (step.settledReduction(), 3.0f) << release;
        EXPECT_GT (step.attackSeconds(), 0.0) << release;
        EXPECT_LT (step.attackSeconds(), 0.05) << release;
    }
}

class PicturesTest : public TempDirTest
{};

// A bare --curve-compare ratio expands to every ratio choice, labelled in the parameter's order
// with ALL last.
TEST_F (PicturesTest, DrawsTheCurveComparisonAndTheStepAsPng)
{
    const auto parsed =
        vrender::parseArguments ({ "--curve", path ("curve.png"), "--curve-compare", "ratio", "--step", path ("step.png") });
    ASSERT_TRUE (parsed.status.ok()) << parsed.status.message;

    zep::Processor processor;
    vrender::Settings settings;
    ASSERT_TRUE (vrender::resolveSettings (processor, parsed.options, settings).ok());

    std::vector<vrender::CurveVariant> variants;
    ASSERT_TRUE (vrender::curveVariants (processor, parsed.options, settings, variants).ok());
    juce::StringArray labels;
    for (const auto& v : variants)
        labels.add (v.label);
    EXPECT_EQ (labels, juce::StringArray ({ "4:1", "8:1", "12:1", "20:1", "ALL" }));

    ASSERT_TRUE (vrender::drawPictures (parsed.options, settings).ok());
    for (const char* name : { "curve.png", "step.png" })
    {
        const auto image = juce::ImageFileFormat::loadFrom (file (name));
        EXPECT_TRUE (image.isValid()) << name;
        EXPECT_EQ (image.getWidth(), 1200) << name;
    }

    // Comparisons that cannot be drawn say why.
    for (const auto& [compare, said] : { std::pair { "fetInput", "give the values" }, std::pair { "threshold", "unknown parameter" },
                                         std::pair { "presets=Drums / Glu", "no preset named 'Drums / Glu' (see --list-presets)" },
                                         std::pair { "presets=Drums/Glue", "no preset named 'Drums/Glue'; did you mean 'Drums / Glue'?" },
                                         std::pair { "presets=Default,growl", "no preset named 'growl'; did you mean 'Bass / Growl'?" },
                                         std::pair { "ratio=4,5", "not one of" } })
    {
        // Each of these lines parses. The refusal comes from curveVariants as a usage error whose
        // message must contain the listed words.
        const auto other = vrender::parseArguments ({ "--curve", path ("x.png"), "--curve-compare", compare });
        ASSERT_TRUE (other.status.ok());
        const auto status = vrender::curveVariants (processor, other.options, settings, variants);
        EXPECT_EQ (status.exitCode, vrender::kExitUsage) << compare;
        EXPECT_TRUE (status.message.contains (said)) << compare << " -> " << status.message;
    }
}

TEST_F (PicturesTest, ASingleCurveIsNamedInTheLegendAndEveryChartHasTheSameReductionScale)
{
    zep::Processor processor;
    const auto parsed = vrender::parseArguments ({ "--curve", path ("one.png"), "--preset", "Drums / Glue" });
    ASSERT_TRUE (parsed.status.ok()) << parsed.status.message;
    vrender::Settings settings;
    ASSERT_TRUE (vrender::resolveSettings (processor, parsed.options, settings).ok());
    std::vector<vrender::CurveVariant> variants;
    ASSERT_TRUE (vrender::curveVariants (processor, parsed.options, settings, variants).ok());
    ASSERT_EQ (variants.size(), 1u);
    EXPECT_EQ (variants[0].label, "Drums / Glue");

    // Two presets that compress very differently are drawn on one scale.
    auto seriesFor = [] (std::initializer_list<float> reductions) {
        vrender::CurveSeries series;
        for (float r : reductions)
            series.points.push_back ({ -20.0f, -20.0f, r });
        return std::vector<vrender::CurveSeries> { series };
    };
    // Deepest reductions of 2 and 39.9 dB both give a 42 dB axis, so charts of gentle and heavy
    // presets line up.
    EXPECT_EQ (vrender::gainReductionAxisDepth (seriesFor ({ 0.0f, 2.0f })), 42.0);
    EXPECT_EQ (vrender::gainReductionAxisDepth (seriesFor ({ 0.0f, 39.9f })), 42.0);
    EXPECT_EQ (vrender::gainReductionAxisDepth (seriesFor ({ 0.0f, 45.0f })), 48.0); // only beyond it
}
