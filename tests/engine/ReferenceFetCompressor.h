/*
 * Runs the compressor's per-sample chain directly on a vt::FetCompressor's public state and writes
 * the result back into the caller's buffers. Each sample passes through parameter smoothing, a
 * silence-driven hiss gate, a feedback detector, a soft-knee gain computer, an attack/release
 * envelope, a saturator, a DC blocker and a wet/dry mix. All filter state stays in the record, so
 * consecutive calls continue seamlessly.
 */
#pragma once

// A plain, step-by-step transcription of the compressor's per-sample
// algorithm, kept deliberately unoptimised. The engine's tuned
// implementation must produce the same output and the same final state bit
// for bit; this file is what it is compared against.

#include "product/engine/FetCompressor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vt_ref
{

inline float flush (float v)
{
    // Tiny magnitudes become exactly zero, so recursive filter states settle at zero instead of
    // decaying forever.
    return std::fabs (v) < 1e-20f ? 0.0f : v;
}

inline void process (vt::FetCompressor& e, float* const* channels, int numChannels, int numSamples)
{
    // With n of 0, smoothing, counter and envelope still advance each sample and only the output
    // is skipped.
    if (numSamples <= 0)
        return;

    // The record holds two channels of state; a prepared count above 2 is
    // treated as 2.
    const int n = std::min ({ e.numChannels, numChannels, 2 });
    const double fs = e.sampleRate;
    const float invFs = (float) (1.0 / fs);
    const bool colour = (e.colour == 1);

    for (int i = 0; i < numSamples; ++i)
    {
        float x[2] = { 0.0f, 0.0f };
        for (int c = 0; c < n && c < 2; ++c)
            x[c] = channels[c][i];

        // 1. smoothing
        e.inGain = e.inGainTarget + e.smoothCoef * (e.inGain - e.inGainTarget);
        e.outGain = e.outGainTarget + e.smoothCoef * (e.outGain - e.outGainTarget);
        e.wet = e.wetTarget + e.smoothCoef * (e.wet - e.wetTarget);

        // 2. silence counter
        float gateTarget = 0.0f;
        if (colour)
        {
            float p = 0.0f;
            for (int c = 0; c < n; ++c)
                p = std::max (p, std::fabs (x[c]));
            // Capping before the increment stops overflow in long silence; any peak above 1e-6
            // resets it, holding the gate open for holdSamples quiet samples.
            e.silentSamples = std::min (e.silentSamples, (int32_t) 0x3FFFFFFF) + 1;
            if (n >= 1 && p > 1e-6f)
                e.silentSamples = 0;
            gateTarget = (e.silentSamples < e.holdSamples) ? 1.0f : 0.0f;
        }

        // 3. feedback gain
        const float gFb = std::exp (e.envDb * -0.115129255f);

        // 4. hiss gate
        float h = 0.0f;
        if (colour)
        {
            e.gateEnv = gateTarget + e.gateCoef * (e.gateEnv - gateTarget);
            if (e.gateEnv < 1e-6f)
                e.gateEnv = 0.0f;
            h = e.gateEnv * e.noiseScale;
        }

        // 5. input grit and detector
        float y[2] = { 0.0f, 0.0f };
        float dMax = 0.0f;
        for (int c = 0; c < n; ++c)
        {
            float dc;
            if (colour)
            {
                const float u = x[c] * e.inGain;
                e.lowGritIn[c] = flush (e.lowGritIn[c] + e.lp150Coef * (u - e.lowGritIn[c]));
                const float L = e.lowGritIn[c];
                // Soft-limits only the low-passed part L, approaching about 1.1 for large L and
                // leaving small L almost unchanged.
                y[c] = u + (L / std::sqrt (0.81f * (L * L) + 1.0f) - L);
                e.detectorLp[c] = e.detectorLp[c] + e.lp90Coef * (y[c] - e.detectorLp[c]);
                // The detector hears the input minus its low-passed part, scaled by gFb from the
                // previous sample's envelope, so reduction feeds back.
                dc = std::fabs (gFb * (y[c] - e.detectorLp[c]));
            }
            else
            {
                dc = std::fabs (x[c] * e.inGain * gFb);
            }
            dMax = std::max (dMax, dc);
        }

        // 6. level
        const float d = std::max (1e-9f, dMax);
        // The 1e-9 floor keeps the log finite; silence reads about -180 and d = 1 reads 0.
        const float levelDb = std::log (d) * 8.68588924f;

        // 7. gain computer
        const float over = levelDb - e.thresholdDb;
        const float half = e.kneeDb * 0.5f;
        float target;
        if (over <= -half)
            target = 0.0f;
        else if (over >= half)
            target = std::min (40.0f, e.slope * over);
        else
            target = std::min (40.0f, e.slope * ((over + half) * (over + half)) / (2.0f * e.kneeDb));

        // 8. envelope
        if (target > e.envDb)
        {
            e.envDb = target + e.attackCoef * (e.envDb - target);
            e.compressSeconds = std::min (2.0f, e.compressSeconds + invFs);
        }
        else
        {
            // compressSeconds, capped at 2, sets stretch between 1 and 2: two seconds of attack
            // double the release time.
            const float stretch = std::min (2.0f, e.compressSeconds) * 0.5f + 1.0f;
            const float product = stretch * e.releaseSeconds;
            const float r = (float) std::exp (-1.0 / ((double) product * fs));
            e.envDb = target + r * (e.envDb - target);
            e.compressSeconds = std::max (0.0f, e.compressSeconds - invFs);
        }
        if (e.envDb < 1e-6f)
            e.envDb = 0.0f;

        // 9. applied reduction
        e.grDb = e.envDb + e.grSmoothCoef * (e.grDb - e.envDb);
        // The applied reduction lags the envelope but never trails it by more than 8 dB.
        e.grDb = std::max (e.grDb, e.envDb - 8.0f);
        const float gApplied = std::exp (e.grDb * -0.115129255f);

        // 10.
        if (n <= 0)
            continue;

        // 11. drive
        const float k = (std::min (30.0f, e.envDb) / 10.0f + 1.0f) * e.drive * 0.35f;

        // 12. saturator, output, mix
        for (int c = 0; c < n; ++c)
        {
            // The drive k grows with envDb (capped at 30, factor 1 to 4); in colour mode channel 1
            // gets a larger offset than channel 0.
            const float beta = (colour && c == 1) ? 0.14f : 0.12f;
            const float b = std::tanh (k * beta);
            float v;
            if (colour)
            {
                float nc = 0.0f;
                if (h > 0.0f)
                {
                    uint32_t s = e.noiseSeed[c];
                    s ^= s << 13;
                    s ^= s >> 17;
                    s ^= s << 5;
                    e.noiseSeed[c] = s;
                    // The xorshift word, read as signed and scaled, lies roughly in [-1, 1) before
                    // low-passing and scaling by h.
                    const float w = (float) (int32_t) s * 4.656612873e-10f;
                    e.noiseLp[c] = e.noiseLp[c] + e.noiseCoef * (w - e.noiseLp[c]);
                    nc = e.noiseLp[c] * h;
                }
                v = (y[c] + nc) * gApplied;
            }
            else
            {
                v = x[c] * e.inGain * gApplied;
            }

            // Subtracting b maps zero to zero and dividing by tanh's slope k(1-b²) there gives
            // unit gain near zero; beta makes the curve asymmetric.
            float s = (std::tanh (k * (v + beta)) - b) / ((1.0f - b * b) * k);
            if (e.ratioIndex == 4)
            {
                const float t = 6.0f * s;
                s = t / (std::sqrt (t * t + 1.0f) * 6.0f);
            }
            // A one-pole DC blocker removes the offset the asymmetric curve leaves; satPrev is
            // updated only afterwards.
            e.dcState[c] = flush (e.dcCoef * e.dcState[c] + (s - e.satPrev[c]));
            e.satPrev[c] = s;
            float o = e.dcState[c] * e.outGain;
            if (colour)
            {
                e.lowGritOut[c] = flush (e.lowGritOut[c] + e.lp120Coef * (o - e.lowGritOut[c]));
                const float M = e.lowGritOut[c];
                o = o + (M / std::sqrt (0.25f * (M * M) + 1.0f) - M);
            }
            channels[c][i] = x[c] + e.wet * (o - x[c]);
        }
    }
}

} // namespace vt_ref
