#pragma once

// Deterministic test material for the suites that run audio through the processor
// or the renderer.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace testing_support
{

/** Drum-like material: a decaying 55 Hz thump four times a second over soft noise,
    each channel at its own level and with its own noise, so that a swap would show. */
inline juce::AudioBuffer<float> drumLoop (int channels, int samples, double rate)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (11);
    for (int s = 0; s < samples; ++s)
    {
        const double t = s / rate;
        const double thump = 0.8 * std::exp (-std::fmod (t, 0.25) * 25.0) * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t);
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, s, static_cast<float> (thump * (1.0 - 0.3 * c)) + 0.03f * (random.nextFloat() - 0.5f));
    }
    return buffer;
}

} // namespace testing_support
