#pragma once

// Deterministic programme-like material for the engine's tests and benchmarks:
// a low tone, a mid tone and noise under a slow swell, different in each
// channel. Plain C++, like the engine.

#include <cmath>
#include <cstdint>
#include <vector>

namespace testing_support
{

/** What the signal is made of; each channel moves its tones, phase and noise seed by the steps. */
struct ProgrammeRecipe
{
    std::uint32_t seed = 0;     // noise seed of channel 0
    std::uint32_t seedStep = 0; // added per channel
    double swellBase = 0.0, swellDepth = 0.0, swellHz = 0.0;
    double lowHz = 0.0, lowHzStep = 0.0;
    double midHz = 0.0, midHzStep = 0.0, midPhaseStep = 0.0;
};

/** `numSamples` samples of one channel at sample rate `fs`, peaking near `peak`. */
inline std::vector<float> programmeSignal (const ProgrammeRecipe& r, int numSamples, int channel, double fs, double peak)
{
    constexpr double twoPi = 6.283185307179586;
    std::vector<float> out (static_cast<std::size_t> (numSamples));
    std::uint32_t seed = r.seed + r.seedStep * static_cast<std::uint32_t> (channel);
    for (int i = 0; i < numSamples; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const double t = i / fs;
        const double noise = (static_cast<double> (seed >> 8) / 16777216.0) * 2.0 - 1.0;
        const double swell = r.swellBase + r.swellDepth * std::sin (twoPi * r.swellHz * t + channel);
        const double s = 0.5 * std::sin (twoPi * (r.lowHz + r.lowHzStep * channel) * t)
            + 0.35 * std::sin (twoPi * (r.midHz + r.midHzStep * channel) * t + r.midPhaseStep * channel) + 0.15 * noise;
        out[static_cast<std::size_t> (i)] = static_cast<float> (peak * swell * s);
    }
    return out;
}

} // namespace testing_support
