#pragma once

// Measuring the compressor as an engineer would on the bench: steady tones at one
// level after another for the static curve, and a tone that steps up and back
// down for attack and release. Always the real processor at the real settings,
// as a host runs it.

#include "tools/render/ProcessorSetup.h"

#include <vector>

namespace vrender
{

inline constexpr double kMeasureRate = 48000.0;
inline constexpr double kToneHz = 1000.0;

struct CurvePoint
{
    float inputDb = 0.0f;     // the tone's peak level, dBFS
    float outputDb = 0.0f;    // the output's level as the peak of a sine of equal power, dBFS
    float reductionDb = 0.0f; // the processor's gain reduction, averaged over the measurement
};

struct CurveSettings
{
    float fromDb = -60.0f;
    float toDb = 0.0f;
    float stepDb = 1.0f;
    double settleSeconds = 0.6;   // before measuring: attack, DC blocker and smoothing settle
    double measureSeconds = 0.25; // a whole number of the tone's periods
};

/** One point per level: a fresh stereo processor at the settings, the tone on both
    channels. Levels are measured on two threads; the result is the same either way. */
std::vector<CurvePoint> measureCurve (const Settings& settings, const CurveSettings& curve = {});

struct StepSettings
{
    float lowDb = -40.0f;
    float highDb = -10.0f;
    // The timeline: low, a short burst, low, a long burst, low.
    double leadSeconds = 0.5, shortBurstSeconds = 0.5, gapSeconds = 2.0, longBurstSeconds = 3.0, tailSeconds = 2.5;
};

struct StepResponse
{
    StepSettings steps;
    double sampleRate = kMeasureRate;
    std::vector<float> reductionDb; // the gain reduction after every sample
    /** The engine's accumulated attack time after every sample (0..2 s): its release
        runs slower by half of it, so up to twice as slow after two seconds of attack. */
    std::vector<float> attackTime;
    bool bypassed = false;

    double shortBurstStart() const { return steps.leadSeconds; }
    double shortBurstEnd() const { return shortBurstStart() + steps.shortBurstSeconds; }
    double longBurstStart() const { return shortBurstEnd() + steps.gapSeconds; }
    double longBurstEnd() const { return longBurstStart() + steps.longBurstSeconds; }
    double totalSeconds() const { return longBurstEnd() + steps.tailSeconds; }

    float reductionAt (double seconds) const;
    /** The reduction at the end of the long burst (the mean over its last 50 ms). */
    float settledReduction() const;
    /** Seconds from the long burst's start until the reduction reaches 90 % of settledReduction; -1 if never. */
    double attackSeconds() const;
    /** Seconds from a burst's end until the reduction falls to 10 % of what it was then; -1 if it does not. */
    double releaseSeconds (bool afterLongBurst) const;
    /** The engine's accumulated attack time when a burst ends. */
    float attackTimeAtEnd (bool longBurst) const;
};

/** The step response at the settings, sample by sample (one-sample blocks, so the
    meter value of every sample is seen). */
StepResponse measureStep (const Settings& settings, const StepSettings& steps);

} // namespace vrender
