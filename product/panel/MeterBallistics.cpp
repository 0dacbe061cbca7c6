#include "product/panel/MeterBallistics.h"

#include <algorithm>
#include <cmath>

namespace vt
{

bool MeterBallistics::tick (double nowMs, float peakDb, bool bypassed) noexcept
{
    // A stalled message thread advances the meter by at most a quarter second.
    const double dt = std::clamp ((nowMs - lastTickMs) * 0.001, 0.0, 0.25);
    lastTickMs = nowMs;

    // A non-finite reading would stick to the needle forever: read it as none.
    float target = std::isfinite (peakDb) ? peakDb : 0.0f;
    if (bypassed)
        target = 0.0f;

    meterDb += (target - meterDb) * static_cast<float> (1.0 - std::exp (-dt / 0.09));
    if (meterDb < 0.0001f)
        meterDb = 0.0f;

    if (std::abs (meterDb - drawnMeterDb) > 0.005f || bypassed != drawnBypassed)
    {
        drawnMeterDb = meterDb;
        drawnBypassed = bypassed;
        return true;
    }
    return false;
}

} // namespace vt
