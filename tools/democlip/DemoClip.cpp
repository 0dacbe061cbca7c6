// vantrel-democlip: writes a short synthesised drum loop (kick, snare, hats) with a
// bass line, stereo 48 kHz 24-bit WAV, as material for demonstrating the compressor.
// Everything is computed from fixed seeds, so the clip is the same on every run.

#include "tools/render/AudioOutput.h"
#include "tools/render/Options.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>

namespace
{
// At 120 BPM a beat lasts 60 / 120 = 0.5 s, so a sixteenth is 0.125 s, which is exactly 6000
// samples at kRate.
constexpr double kRate = 48000.0;
constexpr double kTempo = 120.0;
constexpr double kStep = 60.0 / kTempo / 4.0; // a sixteenth note in seconds
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

// The buffer every voice sums into. Voices only add, so overlapping notes stack up, and the level
// is normalised once, at the end of synthesise.
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t n) : left (n, 0.0f), right (n, 0.0f) {}

    void add (size_t i, double value, double pan) // pan 0 = left, 1 = right, equal power
    {
        // Samples past the end are dropped, so a note that starts near the end of the clip is cut
        // off rather than written out of range.
        if (i >= left.size())
            return;
        // The angle is pan × π/2. Pan 0 sends everything left, pan 1 everything right, and pan 0.5
        // gives cos = sin ≈ 0.707 on each side, so the total power stays the same.
        left[i] += static_cast<float> (value * std::cos (pan * kTwoPi / 4.0));
        right[i] += static_cast<float> (value * std::sin (pan * kTwoPi / 4.0));
    }
};

size_t sampleAt (double seconds)
{
    // Rounds to the nearest sample: 0.125 s gives 6000, 0.35 s gives 16800.
    return static_cast<size_t> (std::lround (seconds * kRate));
}

void kick (Stereo& mix, double start, double gain)
{
    double phase = 0.0;
    const size_t first = sampleAt (start);
    // Half a second, 24000 samples: a sine whose frequency falls from 166 Hz at the start toward
    // 46 Hz.
    for (size_t n = 0; n < sampleAt (0.5); ++n)
    {
        const double t = static_cast<double> (n) / kRate;
        const double frequency = 46.0 + 120.0 * std::exp (-t * 32.0); // the pitch drop gives the thump
        // The phase is accumulated sample by sample rather than computed as sin(2πft), so the wave
        // stays continuous while the frequency sweeps.
        phase += kTwoPi * frequency / kRate;
        const double body = std::sin (phase) * std::exp (-t * 6.5);
        // A linear 4 ms ramp from 0.35 down to 0 on top of the body gives the attack.
        const double click = t < 0.004 ? 0.35 * (1.0 - t / 0.004) : 0.0;
        mix.add (first + n, gain * (body + click), 0.5);
    }
}

// The noise comes from the shared Random, so the clip depends on the seed and on the order of
// every snare and hat call in synthesise.
void snare (Stereo& mix, juce::Random& random, double start, double gain)
{
    double previousL = 0.0, previousR = 0.0;
    const size_t first = sampleAt (start);
    for (size_t n = 0; n < sampleAt (0.35); ++n)
    {
        const double t = static_cast<double> (n) / kRate;
        const double tone = 0.45 * std::sin (kTwoPi * 185.0 * t) * std::exp (-t * 22.0);
        // First-difference noise: brighter than white, like the wires.
        const double whiteL = random.nextDouble() * 2.0 - 1.0;
        // The right noise reuses 70% of the left draw, so the two sides are related but not
        // identical.
        const double whiteR = 0.7 * whiteL + 0.3 * (random.nextDouble() * 2.0 - 1.0);
        const double envelope = 0.55 * std::exp (-t * 15.0);
        const double noiseL = (whiteL - previousL) * envelope;
        const double noiseR = (whiteR - previousR) * envelope;
        previousL = whiteL;
        previousR = whiteR;
        // The tone goes to both sides at full level, since it is added once hard left and once
        // hard right; only the noise differs between them.
        mix.add (first + n, gain * (tone + noiseL), 0.0);
        mix.add (first + n, gain * (tone + noiseR), 1.0);
    }
}

void hat (Stereo& mix, juce::Random& random, double start, double gain, double decay)
{
    double x1 = 0.0, x2 = 0.0;
    const size_t first = sampleAt (start);
    // The hat lasts until the envelope reaches e^-6, capped at 0.6 s. Decay 55 gives 6/55 ≈ 0.109
    // s, or 5236 samples; decay 8 would give 0.75 s, so it rings for the cap.
    for (size_t n = 0; n < sampleAt (std::min (0.6, 6.0 / decay)); ++n)
    {
        const double t = static_cast<double> (n) / kRate;
        const double white = random.nextDouble() * 2.0 - 1.0;
        const double high = white - 2.0 * x1 + x2; // second difference: only the sizzle is left
        x2 = x1;
        x1 = white;
        // Pan 0.68 puts the hats slightly right of centre.
        mix.add (first + n, gain * 0.25 * high * std::exp (-t * decay), 0.68);
    }
}

void bassNote (Stereo& mix, double start, double length, int midiNote, double gain)
{
    // MIDI note to Hz: note 33 gives 440 × 2^(-36/12) = 55 Hz, and note 69 gives 440 Hz.
    const double frequency = 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
    // A one-pole coefficient for 520 Hz: 1 − e^(−2π·520/48000) ≈ 0.066. Two poles in series (low1,
    // low2) give a steeper roll-off.
    const double cutoff = 1.0 - std::exp (-kTwoPi * 520.0 / kRate);
    double phase = 0.0, low1 = 0.0, low2 = 0.0;
    const size_t first = sampleAt (start);
    // The note runs 30 ms past its length, which leaves room for the release ramp below.
    const size_t count = sampleAt (length + 0.03);

    for (size_t n = 0; n < count; ++n)
    {
        const double t = static_cast<double> (n) / kRate;
        phase += frequency / kRate;
        // The phase is counted in cycles and wrapped to [0, 1), so the saw is 2·phase − 1 and the
        // square flips sign at half a cycle.
        phase -= std::floor (phase);
        const double saw = 2.0 * phase - 1.0;
        const double square = phase < 0.5 ? 0.6 : -0.6;
        low1 += cutoff * ((saw + square) - low1);
        low2 += cutoff * (low1 - low2);

        const double attack = std::min (1.0, t / 0.004);
        const double body = 0.65 + 0.35 * std::exp (-t * 9.0);
        // After the written length the level falls linearly to 0 over the extra 30 ms, so the note
        // ends without a click.
        const double release = t > length ? std::max (0.0, 1.0 - (t - length) / 0.03) : 1.0;
        mix.add (first + n, gain * low2 * attack * body * release, 0.5);
    }
}

Stereo synthesise (double seconds)
{
    // The Random is seeded once here, so every run draws the same noise in the same order.
    Stereo mix (sampleAt (seconds));
    juce::Random random (20240611);
    // The count is truncated to whole sixteenths: 8 s gives 64 steps, or 4 bars.
    const int steps = static_cast<int> (seconds / kStep);

    // Bass: one root per bar (A, F, C, G), played in an eighth-and-sixteenth figure.
    const int roots[] = { 33, 29, 36, 31 };
    const struct
    {
        // step is the sixteenth within the bar, length is in sixteenths, and interval is semitones
        // above the bar's root.
        int step, length, interval;
    } figure[] = {
        { 0, 3, 0 }, { 3, 1, 12 }, { 6, 2, 0 }, { 8, 3, 0 }, { 11, 1, 7 }, { 14, 2, 12 },
    };

    for (int step = 0; step < steps; ++step)
    {
        const int bar = step / 16;
        const int beat = step % 16;
        const double t = step * kStep;
        // A little accent on the downbeats keeps the loop from sounding mechanical.
        const double accent = beat % 4 == 0 ? 1.0 : 0.8;

        // Kicks fall on beats 1 and 3 of every bar, plus step 10 in odd bars and step 14 in every
        // fourth bar.
        if (beat == 0 || beat == 8 || (beat == 10 && bar % 2 == 1) || (beat == 14 && bar % 4 == 3))
            kick (mix, t, 0.85 * accent);

        if (beat == 4 || beat == 12)
            snare (mix, random, t, 0.7);

        // Hats fall on every eighth. Step 14 gets decay 8, a long open hat; the others get a short
        // decay of 55.
        if (beat % 2 == 0)
            hat (mix, random, t, 0.9 * accent, beat == 14 ? 8.0 : 55.0);

        // Notes are held for 90% of their length: length 3 gives 0.3375 s. In bar 1, interval 12
        // on root 29 plays note 41.
        for (const auto& note : figure)
            if (note.step == beat)
                bassNote (mix, t, note.length * kStep * 0.9, roots[bar % 4] + note.interval, 0.55);
    }

    // Leave headroom: peaks at -3 dBFS.
    float peak = 0.0f;
    for (size_t i = 0; i < mix.left.size(); ++i)
        peak = std::max ({ peak, std::abs (mix.left[i]), std::abs (mix.right[i]) });

    // 0.7079 ≈ 10^(−3/20), so the loudest sample of either channel lands at −3 dBFS. Quieter mixes
    // are raised as well, and an all-silent mix is left as it is rather than divided by zero.
    const float scale = peak > 0.0f ? 0.7079f / peak : 1.0f;
    for (size_t i = 0; i < mix.left.size(); ++i)
    {
        mix.left[i] *= scale;
        mix.right[i] *= scale;
    }

    return mix;
}

int fail (int code, const juce::String& message)
{
    std::fprintf (stderr, "vantrel-democlip: %s\n", message.toRawUTF8());
    return code;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::String usage = "usage: vantrel-democlip OUT.wav [--seconds S]  (S from 1 to 60, default 8)";
    juce::String outputName;
    double seconds = 8.0;

    for (int i = 1; i < argc; ++i)
    {
        const auto argument = juce::String::fromUTF8 (argv[i]);

        if (argument == "--help" || argument == "-h")
        {
            std::printf ("%s\nWrites a stereo 48 kHz 24-bit WAV drum loop with a bass line, 120 BPM.\n", usage.toRawUTF8());
            return 0;
        }

        if (argument == "--seconds")
        {
            // "--seconds" given as the last argument has no value to read.
            if (i + 1 >= argc)
                return fail (vrender::kExitUsage, "--seconds needs a value");
            const auto value = juce::String::fromUTF8 (argv[++i]);
            if (! vrender::parseNumber (value, seconds) || seconds < 1.0 || seconds > 60.0)
                return fail (vrender::kExitUsage, "--seconds " + value + ": must be a number from 1 to 60");
        }
        else if (argument.startsWith ("-"))
            return fail (vrender::kExitUsage, "unknown option '" + argument + "'; " + usage);
        else if (outputName.isNotEmpty())
            return fail (vrender::kExitUsage, "unexpected argument '" + argument + "'; " + usage);
        else
            outputName = argument;
    }

    if (outputName.isEmpty())
        return fail (vrender::kExitUsage, usage);

    // A relative name resolves against the working directory. The extension and the folder are
    // checked before any audio is synthesised.
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (outputName);
    if (! output.hasFileExtension ("wav"))
        return fail (vrender::kExitUsage, "OUT '" + outputName + "': the clip is written as WAV; give it a .wav name");

    if (! output.getParentDirectory().isDirectory())
        return fail (vrender::kExitIo, "OUT '" + output.getFullPathName() + "': directory does not exist");

    const auto mix = synthesise (seconds);

    vrender::PendingFile file (output);
    vrender::Status status;
    auto writer = vrender::createAudioWriter (file, vrender::FileType::wav, kRate, 2, 24, vrender::kDefaultOggQuality, status);
    if (writer == nullptr)
        return fail (status.exitCode, status.message);

    const float* channels[] = { mix.left.data(), mix.right.data() };
    const bool written = writer->writeFromFloatArrays (channels, 2, static_cast<int> (mix.left.size()));
    // Destroying the writer finishes the WAV file before commit is asked to put it in place.
    writer.reset();

    if (! written)
        return fail (vrender::kExitIo, "cannot write '" + output.getFullPathName() + "'");

    // The commit's status replaces the writer's, so a failure here exits with the commit's code
    // and message.
    if (status = file.commit(); ! status.ok())
        return fail (status.exitCode, status.message);

    return 0;
}
