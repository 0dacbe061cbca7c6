#pragma once

// What tests, benchmarks and the screenshot tool can observe and drive of the
// compressor panel beyond the zep::Panel interface. The panel itself stays
// private to its source file; `probe` finds this side of it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>

namespace vt
{

class PanelProbe
{
public:
    virtual ~PanelProbe() = default;

    /** How many times the static layer has been rendered. */
    virtual int staticLayerRenders() const = 0;

    /** The knob being dragged (row of chassis::kKnobs), -1 if none. */
    virtual int activeKnob() const = 0;

    /** The smoothed gain reduction shown by needle and readout. */
    virtual float meterDb() const = 0;

    /** The clock reading (ms) of the meter timer's previous tick. */
    virtual double lastTickMs() const = 0;

    /** Runs the meter timer's tick as if the millisecond clock read nowMs. */
    virtual void tickAt (double nowMs) = 0;

    /** The areas the panel invalidated since the previous call: how many
        invalidations, and the smallest rectangle holding them all. */
    struct Invalidations
    {
        int count = 0;
        juce::Rectangle<int> bounds;
    };
    virtual Invalidations takeInvalidations() = 0;

    /** Bytes held in decoded images and painting layers. */
    virtual std::size_t heldBytes() const = 0;
};

inline PanelProbe* probe (juce::Component* panel)
{
    return dynamic_cast<PanelProbe*> (panel);
}

} // namespace vt
