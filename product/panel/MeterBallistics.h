#pragma once

// The gain-reduction meter's motion: one-pole ballistics with a 90 ms time
// constant, rising and falling alike, and the rule for when the meter area needs
// a repaint. Driven by the panel's 16 ms timer with the millisecond clock.

namespace vt
{

struct MeterBallistics
{
    float meterDb = 0.0f;       // smoothed reduction shown by needle and readout
    float drawnMeterDb = -1.0f; // meterDb at the last meter repaint (-1 forces the first)
    bool drawnBypassed = false; // bypass state at the last meter repaint
    double lastTickMs = 0.0;    // clock reading of the previous tick

    /** One tick at clock reading nowMs with the peak reduction taken since the
        previous tick. While bypassed the meter falls to 0. Returns true when the
        meter area must be repainted. */
    bool tick (double nowMs, float peakDb, bool bypassed) noexcept;
};

} // namespace vt
