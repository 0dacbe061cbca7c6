#include "product/engine/FetCompressor.h"
#include "product/engine/FloatPack.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vt
{

namespace
{

    constexpr double kTwoPi = 6.28318530717958;
    constexpr float kDbToGain = -0.115129255f; // multiply a reduction in dB, then expf
    constexpr float kGainToDb = 8.68588924f;   // multiply logf of a level

    // Puts the audio state back to its reset values if any recirculating value
    // has become NaN or infinite (a host that sent a non-finite sample). Finite
    // state is never touched, so finite input is processed exactly as usual.
    void recoverFromNonFinite (FetCompressor& e)
    {
        // x - x is 0 for every finite x and NaN for NaN and both infinities, so
        // one sum tells whether any of the values is non-finite.
        const float probe = (e.envDb - e.envDb) + (e.grDb - e.grDb) + (e.compressSeconds - e.compressSeconds) + (e.gateEnv - e.gateEnv)
            + (e.satPrev[0] - e.satPrev[0]) + (e.satPrev[1] - e.satPrev[1]) + (e.dcState[0] - e.dcState[0]) + (e.dcState[1] - e.dcState[1])
            + (e.lowGritIn[0] - e.lowGritIn[0]) + (e.lowGritIn[1] - e.lowGritIn[1]) + (e.lowGritOut[0] - e.lowGritOut[0])
            + (e.lowGritOut[1] - e.lowGritOut[1]) + (e.detectorLp[0] - e.detectorLp[0]) + (e.detectorLp[1] - e.detectorLp[1])
            + (e.noiseLp[0] - e.noiseLp[0]) + (e.noiseLp[1] - e.noiseLp[1]);
        if (probe == 0.0f)
            return;

        // Keep the snap flag and the smoothed gains: the level glides on from
        // where it was instead of jumping.
        const bool snap = e.snapSmoothing;
        resetState (e);
        e.snapSmoothing = snap;
    }

} // namespace

void computeCoefficients (FetCompressor& e, double fs)
{
    e.smoothCoef = (float) std::exp (-1.0 / (0.02 * fs));
    e.dcCoef = (float) std::exp (-1.0 / (0.0318309886183791 * fs));
    e.lp150Coef = 1.0f - (float) std::exp (-kTwoPi * 150.0 / fs);
    e.lp120Coef = 1.0f - (float) std::exp (-kTwoPi * 120.0 / fs);
    e.lp90Coef = 1.0f - (float) std::exp (-kTwoPi * 90.0 / fs);

    // Hiss bandwidth: 0.45 fs, at most 12 kHz, formed in float.
    const float fn = std::min (0.45f * (float) fs, 12000.0f);
    e.noiseCoef = 1.0f - (float) std::exp (-kTwoPi * (double) fn / fs);

    // Uniform white noise in [-1, 1) has RMS 1/sqrt(3); the one-pole low-pass
    // scales its variance by a / (2 - a). Scale the result to -90 dBFS RMS.
    e.noiseScale = 3.1622763e-5f / (std::sqrt (e.noiseCoef / (2.0f - e.noiseCoef)) * 0.57735026f);

    e.gateCoef = (float) std::exp (-1.0 / (0.03 * fs));
    e.holdSamples = (int32_t) (fs * 0.10000000149011612);
}

void resetState (FetCompressor& e)
{
    e.grDb = 0.0f;
    e.envDb = 0.0f;
    e.compressSeconds = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        e.satPrev[c] = 0.0f;
        e.dcState[c] = 0.0f;
        e.lowGritIn[c] = 0.0f;
        e.lowGritOut[c] = 0.0f;
        e.detectorLp[c] = 0.0f;
        e.noiseLp[c] = 0.0f;
    }
    e.gateEnv = 0.0f;
    // Counted as long silent, so the hiss stays off until the first signal.
    e.silentSamples = 0x40000000;
    e.noiseSeed[0] = 0x9E3779B9u;
    e.noiseSeed[1] = 0x7F4A7C15u;
    e.snapSmoothing = true;
}

namespace
{

    using pack::F4;
    using pack::U4;

    constexpr int kChunk = 32; // samples per pass; longer calls are cut into chunks

    inline uint32_t bitsOf (float v)
    {
        uint32_t b;
        std::memcpy (&b, &v, sizeof b);
        return b;
    }

    // Cache keys are 64 bits wide so that the "empty" key can never equal the
    // bit pattern of a float.
    constexpr uint64_t kNoKey = ~uint64_t { 0 };

    // Whether a call can skip the per-sample loop: every input sample is a zero
    // (of either sign) and the state is exactly at rest, so that each step of the
    // loop would map the state onto itself bit for bit and write +0. Followed
    // through the loop with zero input and such a state:
    //   smoothers: a value v with target t is kept when t + c (v - t) gives v's
    //     bits again (checked as such);
    //   input grit and side-chain filter (colour): states +0 and finite
    //     coefficients give +0 again, whatever the sign of the input zero;
    //   hiss: the gate is +0 and stays shut once the silence counter has reached
    //     the hold time, so no noise is drawn (only the counter moves);
    //   envelope: with a level of 1e-9 below the knee the target is 0, the
    //     release branch runs with a finite coefficient (release time and rate
    //     positive), and envelope, applied reduction and attack time stay +0;
    //   saturator: k = drive * 0.35 with 0 < k < 50 gives |tanh(k beta)| < 1, so
    //     its (tanh - bias) / norm is +0 / positive = +0;
    //   DC blocker and output grit: +0 states and finite coefficients give +0;
    //   output: in + wet (+0 - in) is +0 for a finite wet without a sign bit and
    //     a finite positive output gain.
    template <bool Colour, int N>
    bool restsOnSilence (const FetCompressor& e, const float* x0, const float* x1, int numSamples)
    {
        static_assert (N >= 1 && N <= 2, "one or two channels");
        const auto isZero = [] (float v) { return (bitsOf (v) & 0x7fffffffu) == 0; };
        const auto isPlusZero = [] (float v) { return bitsOf (v) == 0; };
        const auto settled = [&e] (float value, float target) {
            return bitsOf (target + e.smoothCoef * (value - target)) == bitsOf (value);
        };

        if (! (isPlusZero (e.envDb) && isPlusZero (e.grDb) && isPlusZero (e.compressSeconds)))
            return false;
        if (! (settled (e.inGain, e.inGainTarget) && settled (e.outGain, e.outGainTarget) && settled (e.wet, e.wetTarget)))
            return false;
        if (! (std::isfinite (e.inGain) && std::isfinite (e.outGain) && e.outGain > 0.0f && std::isfinite (e.wet)
               && ! std::signbit (e.wet)))
            return false;

        volatile float floorLevel = 1e-9f; // read at run time: the library's logf, as in the loop, not a folded constant
        const float levelDb = std::log (floorLevel) * kGainToDb;
        const float over = levelDb - e.thresholdDb;
        if (! (over <= -(e.kneeDb * 0.5f)))
            return false;
        if (! (e.sampleRate > 0.0 && e.releaseSeconds > 0.0f && std::isfinite (e.grSmoothCoef)))
            return false;
        const float k = (std::min (30.0f, 0.0f) / 10.0f + 1.0f) * e.drive * 0.35f;
        if (! (k > 0.0f && k < 50.0f && std::isfinite (e.dcCoef)))
            return false;

        for (int c = 0; c < N; ++c)
        {
            if (! (isPlusZero (e.satPrev[c]) && isPlusZero (e.dcState[c])))
                return false;
            if (Colour && ! (isPlusZero (e.lowGritIn[c]) && isPlusZero (e.detectorLp[c]) && isPlusZero (e.lowGritOut[c])))
                return false;
        }
        if constexpr (Colour)
        {
            const int64_t firstCount = (int64_t) std::min (e.silentSamples, (int32_t) 0x3FFFFFFF) + 1;
            if (! (isPlusZero (e.gateEnv) && firstCount >= e.holdSamples && std::isfinite (e.gateCoef) && std::isfinite (e.lp150Coef)
                   && std::isfinite (e.lp120Coef) && std::isfinite (e.lp90Coef)))
                return false;
        }

        for (int i = 0; i < numSamples; ++i)
            if (! isZero (x0[i]) || ! isZero (x1[i]))
                return false;
        return true;
    }

    // The per-sample algorithm, specialised for the voicing, the "ALL" sigmoid
    // and the channel count (0, 1 or 2) so that no per-sample decision depends
    // on them. The two channels travel together in lanes 0 and 1 of a pack
    // (FloatPack.h); with one channel, lane 1 repeats lane 0 and is never
    // written back.
    //
    // The only serial dependency that costs anything is the feedback loop: the
    // detector needs the envelope of the previous sample (expf), its level
    // (logf), the gain computer and the envelope. Everything else either does
    // not depend on the envelope or feeds nothing back into it. So each chunk of
    // up to 32 samples runs
    //   pass 1: all that does not depend on the envelope (gain smoothers,
    //           silence counter, hiss gate and generator, input grit, side-chain
    //           high-pass), sample after sample into small arrays;
    //   pass 2: the feedback loop (chainStep, which also forms the applied
    //           gain), with the work that follows from the envelope skewed
    //           behind it: the saturator's four tanh values in one pack
    //           (saturatorStep, one sample behind) and the output stages
    //           (outputStep, three behind). The skew lets the CPU do the
    //           independent work of earlier samples while the loop waits on its
    //           own library calls; splitting the long tanh from what uses it
    //           keeps both within reach of the processor's reordering.
    // Every value is computed with exactly the operations, operands and order of
    // the plain per-sample form, so the output is the same bit for bit. Library
    // calls are skipped only where their result is known exactly: expf of zero
    // is 1, and the release coefficient of an unchanged release time is the one
    // computed before (cached by the bit pattern of its argument). The four tanh
    // values come from VectorTanh.h, equal bit for bit to the library's tanhf.
    //
    // Chunk is the most samples one pass holds. A one-sample call runs the
    // instantiation with Chunk 1, whose arrays hold one sample: the compiler then
    // keeps them and the state in registers. Calling either with the same
    // samples does exactly the same operations in the same order, since a chunk
    // of one sample runs its one sample through both passes in turn either way.
    template <bool Colour, bool All, int N, int Chunk = kChunk>
    void processBlock (FetCompressor& e, float* const* channels, int numSamples)
    {
        static_assert (N >= 0 && N <= 2, "one or two channels of state");
        static_assert (Chunk >= 1 && Chunk <= kChunk, "a chunk of 1 to 32 samples");

        // With one channel, lane 1 reads channel 0 again.
        float* const x0 = N >= 1 ? channels[0] : nullptr;
        float* const x1 = N == 2 ? channels[1] : x0;

        // Silence in, state at rest: the loop would write +0 everywhere and change
        // nothing but the silence counter, which counts on by the same rule.
        if constexpr (N >= 1)
            if (restsOnSilence<Colour, N> (e, x0, x1, numSamples))
            {
                for (int c = 0; c < N; ++c)
                    std::memset (channels[c], 0, sizeof (float) * (size_t) numSamples);
                if constexpr (Colour)
                    e.silentSamples =
                        (int32_t) std::min<int64_t> ((int64_t) std::min (e.silentSamples, (int32_t) 0x3FFFFFFF) + numSamples, 0x40000000);
                return;
            }

        // Settings and coefficients, as they stand at entry.
        const double fs = e.sampleRate;
        const float invFs = (float) (1.0 / fs);
        const float smoothCoef = e.smoothCoef, inT = e.inGainTarget, outT = e.outGainTarget, wetT = e.wetTarget;
        const float attackCoef = e.attackCoef, releaseSeconds = e.releaseSeconds;
        const float slope = e.slope, kneeDb = e.kneeDb, thresholdDb = e.thresholdDb, drive = e.drive;
        const float half = kneeDb * 0.5f, twoKnee = 2.0f * kneeDb, minusHalf = -half;
        const float grSmoothCoef = e.grSmoothCoef;
        const float noiseScale = e.noiseScale, gateCoef = e.gateCoef;
        const int32_t holdSamples = e.holdSamples;
        const F4 dcCoef = pack::splat (e.dcCoef);
        const F4 lp150 = pack::splat (e.lp150Coef), lp120 = pack::splat (e.lp120Coef), lp90 = pack::splat (e.lp90Coef);
        const F4 noiseCoef = pack::splat (e.noiseCoef);
        // Saturator biases: {beta0, beta1} for the bias terms, again for the samples.
        constexpr float beta0 = 0.12f;
        constexpr float beta1 = Colour ? 0.14f : 0.12f;
        const F4 betas = pack::lanes (beta0, beta1, beta0, beta1);

        // State, kept in locals for the whole call.
        float inGain = e.inGain, outGain = e.outGain, wet = e.wet;
        float envDb = e.envDb, grDb = e.grDb, compressSeconds = e.compressSeconds;
        float gateEnv = e.gateEnv;
        int32_t silentSamples = e.silentSamples;
        const int c1 = N == 2 ? 1 : 0; // where lane 1's state comes from
        F4 lowGritIn = pack::lanes (e.lowGritIn[0], e.lowGritIn[c1], 0.0f, 0.0f);
        F4 detectorLp = pack::lanes (e.detectorLp[0], e.detectorLp[c1], 0.0f, 0.0f);
        F4 lowGritOut = pack::lanes (e.lowGritOut[0], e.lowGritOut[c1], 0.0f, 0.0f);
        F4 satPrev = pack::lanes (e.satPrev[0], e.satPrev[c1], 0.0f, 0.0f);
        F4 dcState = pack::lanes (e.dcState[0], e.dcState[c1], 0.0f, 0.0f);
        F4 noiseLp = pack::lanes (e.noiseLp[0], e.noiseLp[c1], 0.0f, 0.0f);
        U4 noiseSeed = pack::seeds (e.noiseSeed[0], e.noiseSeed[c1]);

        // Release coefficient for the last stretched release time, kept in the
        // engine from call to call while the sample rate stays the same.
        const bool sameRate = std::memcmp (&fs, &e.releaseCacheRate, sizeof fs) == 0;
        uint64_t releaseKey = sameRate ? e.releaseCacheKey : kNoKey;
        float releaseCoef = e.releaseCacheCoef;

        constexpr size_t held = (size_t) Chunk;
        float outGains[held], wets[held];
        alignas (16) float shaped[held][4];   // colour: input after grit plus hiss; clean: input times input gain
        alignas (16) float detected[held][4]; // what the detector rectifies before the feedback gain
        float envs[held], gains[held];        // envelope and applied gain per sample
        alignas (16) float tanhs[held][4];    // the saturator's four tanh values per sample
        alignas (16) float drives[held][4];   // its drive k, in every lane

        // One step of the serial feedback loop: detector level from the previous
        // envelope, gain computer, envelope, applied reduction and its gain.
        auto chainStep = [&] (int i) {
            const float gFb = (envDb == 0.0f) ? 1.0f : std::exp (envDb * kDbToGain);
            float dMax = 0.0f;
            for (int c = 0; c < N; ++c)
                dMax = std::max (dMax, std::fabs (gFb * detected[i][c]));
            const float levelDb = std::log (std::max (1e-9f, dMax)) * kGainToDb;

            const float over = levelDb - thresholdDb;
            // All three branches of the curve are formed and one is selected:
            // the level jumps around the knee from sample to sample, so a
            // branch here is often mispredicted. (With a knee of 0 the unused
            // quotient is NaN or infinite and is never selected.)
            const float above = std::min (40.0f, slope * over);
            const float inKnee = std::min (40.0f, slope * ((over + half) * (over + half)) / twoKnee);
            const float upper = (over >= half) ? above : inKnee;
            const float target = (over <= minusHalf) ? 0.0f : upper;

            float coef;
            if (target > envDb)
            {
                coef = attackCoef;
                compressSeconds = std::min (2.0f, compressSeconds + invFs);
            }
            else
            {
                const float stretch = std::min (2.0f, compressSeconds) * 0.5f + 1.0f;
                const float product = stretch * releaseSeconds;
                if (bitsOf (product) != releaseKey)
                {
                    releaseKey = bitsOf (product);
                    releaseCoef = (float) std::exp (-1.0 / ((double) product * fs));
                }
                coef = releaseCoef;
                compressSeconds = std::max (0.0f, compressSeconds - invFs);
            }
            envDb = target + coef * (envDb - target);
            if (envDb < 1e-6f)
                envDb = 0.0f;

            grDb = envDb + grSmoothCoef * (grDb - envDb);
            grDb = std::max (grDb, envDb - 8.0f);
            envs[i] = envDb;
            if constexpr (N >= 1)
                gains[i] = (grDb == 0.0f) ? 1.0f : std::exp (grDb * kDbToGain);
        };

        // The saturator's tanh values of sample j: the bias terms tanhf(k * beta)
        // and tanhf(k * (v + beta)) for both channels, in one pack of four.
        auto saturatorStep = [&] (int j) {
            if constexpr (N >= 1)
            {
                const float k = (pack::minOf (30.0f, envs[j]) / 10.0f + 1.0f) * drive * 0.35f;
                const F4 kk = pack::splat (k);
                const F4 v = pack::load (shaped[j]) * pack::splat (gains[j]);
                // {k (0 + beta0), k (0 + beta1), k (v0 + beta0), k (v1 + beta1)}
                pack::store (tanhs[j], pack::tanh (kk * (pack::lowPairToHigh (v) + betas)));
                pack::store (drives[j], kk);
            }
        };

        // The rest of sample j, written back in place: saturator, "ALL" sigmoid,
        // DC blocker, make-up, output grit and mix.
        int chunkOffset = 0;
        auto outputStep = [&] (int j) {
            if constexpr (N >= 1)
            {
                const F4 th = pack::load (tanhs[j]);
                const F4 norm = (pack::splat (1.0f) - th * th) * pack::load (drives[j]);
                F4 s = (pack::highPairToLow (th) - th) / norm;
                if constexpr (All)
                {
                    const F4 t = pack::splat (6.0f) * s;
                    s = t / (pack::squareRoot (t * t + pack::splat (1.0f)) * pack::splat (6.0f));
                }
                dcState = pack::flush (dcCoef * dcState + (s - satPrev));
                satPrev = s;
                F4 o = dcState * pack::splat (outGains[j]);
                if constexpr (Colour)
                {
                    const F4 m = pack::flush (lowGritOut + lp120 * (o - lowGritOut));
                    lowGritOut = m;
                    o = o + (m / pack::squareRoot (pack::splat (0.25f) * (m * m) + pack::splat (1.0f)) - m);
                }
                float* const p0 = x0 + chunkOffset + j;
                float* const p1 = x1 + chunkOffset + j;
                const F4 in = pack::pairOf (p0, p1);
                const F4 out = in + pack::splat (wets[j]) * (o - in);
                *p0 = pack::lane0 (out);
                if constexpr (N == 2)
                    *p1 = pack::lane1 (out);
            }
        };

        for (int offset = 0; offset < numSamples; offset += Chunk)
        {
            const int m = std::min (Chunk, numSamples - offset);

            // Pass 1: smoothers, hiss gate, input grit and side-chain filter.
            for (int i = 0; i < m; ++i)
            {
                inGain = inT + smoothCoef * (inGain - inT);
                outGain = outT + smoothCoef * (outGain - outT);
                wet = wetT + smoothCoef * (wet - wetT);
                outGains[i] = outGain;
                wets[i] = wet;
                float hiss = 0.0f;

                if constexpr (Colour)
                {
                    float p = 0.0f;
                    if constexpr (N >= 1)
                        p = std::max (p, std::fabs (x0[offset + i]));
                    if constexpr (N == 2)
                        p = std::max (p, std::fabs (x1[offset + i]));
                    silentSamples = std::min (silentSamples, (int32_t) 0x3FFFFFFF) + 1;
                    if (N >= 1 && p > 1e-6f)
                        silentSamples = 0;
                    const float gateTarget = (silentSamples < holdSamples) ? 1.0f : 0.0f;
                    gateEnv = gateTarget + gateCoef * (gateEnv - gateTarget);
                    if (gateEnv < 1e-6f)
                        gateEnv = 0.0f;
                    hiss = gateEnv * noiseScale;
                }

                if constexpr (N >= 1)
                {
                    const F4 u = pack::pairOf (x0 + offset + i, x1 + offset + i) * pack::splat (inGain);
                    if constexpr (Colour)
                    {
                        const F4 l = pack::flush (lowGritIn + lp150 * (u - lowGritIn));
                        lowGritIn = l;
                        const F4 y = u + (l / pack::squareRoot (pack::splat (0.81f) * (l * l) + pack::splat (1.0f)) - l);
                        detectorLp = detectorLp + lp90 * (y - detectorLp);
                        pack::store (detected[i], y - detectorLp);

                        // The hiss depends only on the gate, so it is added here.
                        F4 noise = pack::splat (0.0f);
                        if (hiss > 0.0f)
                        {
                            noiseSeed = pack::xorshift (noiseSeed);
                            const F4 w = pack::signedToFloat (noiseSeed) * pack::splat (4.656612873e-10f);
                            noiseLp = noiseLp + noiseCoef * (w - noiseLp);
                            noise = noiseLp * pack::splat (hiss);
                        }
                        pack::store (shaped[i], y + noise);
                    }
                    else
                    {
                        pack::store (shaped[i], u);
                        pack::store (detected[i], u);
                    }
                }
            }

            // Pass 2: the feedback loop with the work that follows from the
            // envelope skewed behind it, then the samples the skew left over.
            chunkOffset = offset;
            for (int i = 0; i < m; ++i)
            {
                chainStep (i);
                if (i >= 1)
                    saturatorStep (i - 1);
                if (i >= 3)
                    outputStep (i - 3);
            }
            for (int j = std::max (0, m - 1); j < m; ++j)
                saturatorStep (j);
            for (int j = std::max (0, m - 3); j < m; ++j)
                outputStep (j);
        }

        e.releaseCacheKey = releaseKey;
        e.releaseCacheRate = fs;
        e.releaseCacheCoef = releaseCoef;
        e.inGain = inGain;
        e.outGain = outGain;
        e.wet = wet;
        e.envDb = envDb;
        e.grDb = grDb;
        e.compressSeconds = compressSeconds;
        if constexpr (Colour)
        {
            e.gateEnv = gateEnv;
            e.silentSamples = silentSamples;
        }
        if constexpr (N >= 1)
        {
            e.satPrev[0] = pack::lane0 (satPrev);
            e.dcState[0] = pack::lane0 (dcState);
            if constexpr (N == 2)
            {
                e.satPrev[1] = pack::lane1 (satPrev);
                e.dcState[1] = pack::lane1 (dcState);
            }
            if constexpr (Colour)
            {
                e.lowGritIn[0] = pack::lane0 (lowGritIn);
                e.detectorLp[0] = pack::lane0 (detectorLp);
                e.lowGritOut[0] = pack::lane0 (lowGritOut);
                e.noiseLp[0] = pack::lane0 (noiseLp);
                e.noiseSeed[0] = pack::seed0 (noiseSeed);
                if constexpr (N == 2)
                {
                    e.lowGritIn[1] = pack::lane1 (lowGritIn);
                    e.detectorLp[1] = pack::lane1 (detectorLp);
                    e.lowGritOut[1] = pack::lane1 (lowGritOut);
                    e.noiseLp[1] = pack::lane1 (noiseLp);
                    e.noiseSeed[1] = pack::seed1 (noiseSeed);
                }
            }
        }
    }

    template <bool Colour, bool All>
    void processVoicing (FetCompressor& e, float* const* channels, int n, int numSamples)
    {
        if (numSamples == 1)
        {
            if (n >= 2)
                processBlock<Colour, All, 2, 1> (e, channels, numSamples);
            else if (n == 1)
                processBlock<Colour, All, 1, 1> (e, channels, numSamples);
            else
                processBlock<Colour, All, 0, 1> (e, channels, numSamples);
        }
        else if (n >= 2)
            processBlock<Colour, All, 2> (e, channels, numSamples);
        else if (n == 1)
            processBlock<Colour, All, 1> (e, channels, numSamples);
        else
            processBlock<Colour, All, 0> (e, channels, numSamples);
    }

} // namespace

void FetCompressor::process (float* const* channels, int numChannelsPassed, int numSamples)
{
    if (numSamples <= 0)
        return;

    // Two channels of state exist; a prepared count above 2 acts as 2.
    const int n = std::min ({ numChannels, numChannelsPassed, 2 });
    const bool isColour = (colour == 1);
    const bool isAll = (ratioIndex == 4);
    if (isColour)
        isAll ? processVoicing<true, true> (*this, channels, n, numSamples) : processVoicing<true, false> (*this, channels, n, numSamples);
    else
        isAll ? processVoicing<false, true> (*this, channels, n, numSamples)
              : processVoicing<false, false> (*this, channels, n, numSamples);

    recoverFromNonFinite (*this);
}

} // namespace vt
