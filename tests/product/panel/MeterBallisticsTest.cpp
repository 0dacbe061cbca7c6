// The meter's one-pole ballistics and its repaint rule, on an injected clock.

#include "product/panel/MeterBallistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (MeterBallistics, RisesAndFallsWithA90MsTimeConstant)
{
    vt::MeterBallistics meter;
    meter.lastTickMs = 1000.0;

    EXPECT_TRUE (meter.tick (1016.0, 12.0f, false)) << "the first tick always repaints";
    EXPECT_NEAR (meter.meterDb, 12.0f * (1.0f - std::exp (-16.0f / 90.0f)), 1e-5f);
    EXPECT_NEAR (meter.meterDb, 1.95f, 0.01f);

    // Without reduction it decays by e^(-dt/0.09) per tick ...
    const float before = meter.meterDb;
    meter.tick (1032.0, 0.0f, false);
    EXPECT_NEAR (meter.meterDb, before * std::exp (-16.0f / 90.0f), 1e-5f);

    // ... and snaps to 0 once below 0.0001 dB.
    meter.meterDb = 0.00013f;
    meter.tick (1048.0, 0.0f, false);
    EXPECT_NEAR (meter.meterDb, 0.00013f * std::exp (-16.0f / 90.0f), 1e-9f);
    meter.meterDb = 0.00011f;
    meter.tick (1064.0, 0.0f, false);
    EXPECT_EQ (meter.meterDb, 0.0f);
}

TEST (MeterBallistics, RepaintsOnlyWhenTheNeedleMovesOrBypassFlips)
{
    vt::MeterBallistics meter;
    meter.lastTickMs = 0.0;

    EXPECT_TRUE (meter.tick (16.0, 0.0f, false)) << "first tick, even at rest";
    EXPECT_FALSE (meter.tick (32.0, 0.0f, false)) << "an idle meter paints nothing";
    EXPECT_FALSE (meter.tick (48.0, 0.0f, false));

    // A movement below 0.005 dB is not worth a repaint; the next larger one is.
    EXPECT_FALSE (meter.tick (49.0, 0.4f, false)); // 0.4 * (1 - e^(-1/90)) = 0.0044
    EXPECT_TRUE (meter.tick (65.0, 0.4f, false));

    // Bypass: repaint once for the caption, then the meter falls to 0.
    meter.meterDb = meter.drawnMeterDb = 6.0f;
    EXPECT_TRUE (meter.tick (81.0, 6.0f, true));
    EXPECT_TRUE (meter.drawnBypassed);
    EXPECT_LT (meter.meterDb, 6.0f);
    for (double t = 97.0; t < 3000.0; t += 16.0)
        meter.tick (t, 9.0f, true);
    EXPECT_EQ (meter.meterDb, 0.0f);
    EXPECT_TRUE (meter.tick (3016.0, 0.0f, false)) << "bypass off repaints the caption back";
}

TEST (MeterBallistics, LongStallsAdvanceAtMostAQuarterSecondAndBadReadingsAreIgnored)
{
    vt::MeterBallistics meter;
    meter.lastTickMs = 0.0;
    meter.tick (10000.0, 10.0f, false);
    EXPECT_NEAR (meter.meterDb, 10.0f * (1.0f - std::exp (-0.25f / 0.09f)), 1e-4f);

    // A clock that steps back counts as no time.
    const float held = meter.meterDb;
    meter.tick (5000.0, 0.0f, false);
    EXPECT_EQ (meter.meterDb, held);

    meter.tick (5016.0, std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_TRUE (std::isfinite (meter.meterDb));
    EXPECT_LT (meter.meterDb, held);
    meter.tick (5032.0, std::numeric_limits<float>::infinity(), false);
    EXPECT_TRUE (std::isfinite (meter.meterDb));
}
