// The compressor's panel: the component the editor frames, its invisible mouse
// handles over the artwork, the repaint areas, and the 16 ms meter timer. The
// drawing itself is PanelPainter's.

#include "product/CompressorProduct.h"
#include "product/ParameterIds.h"
#include "product/panel/ChassisGeometry.h"
#include "product/panel/DesignSpace.h"
#include "product/panel/MeterBallistics.h"
#include "product/panel/PanelPainter.h"
#include "product/panel/PanelProbe.h"

#include <cmath>
#include <functional>
#include <memory>

namespace client
{
namespace
{
    // 220 design units of vertical travel sweep a knob's whole range; shift makes it 1100.
    constexpr float kDragUnitsPerRange = 220.0f;
    constexpr float kFineFactor = 0.2f;

    float finiteOrZero (float value) noexcept
    {
        return std::isfinite (value) ? value : 0.0f;
    }

    /** A knob's hit area: vertical drags move the value, shift for fine steps,
        double-click returns it to its default. Paints nothing. */
    class KnobHandle final : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        KnobHandle (juce::RangedAudioParameter& parameter, std::function<void()> onChange, std::function<void (bool)> gestureChanged)
            : param (parameter),
              onGesture (std::move (gestureChanged)),
              attachment (
                  parameter, [changed = std::move (onChange)] (float) { changed(); }, nullptr)
        {
            setTitle (param.getName (32));
            setComponentID (param.getParameterID());
            setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
            attachment.sendInitialUpdate();
        }

        ~KnobHandle() override
        {
            // Closing the editor mid-drag must not leave the host waiting for the gesture's end.
            if (gestureOpen)
                attachment.endGesture();
        }

        /** The design scale: design units per component unit of travel. */
        float scale = 1.0f;

        void mouseDown (const juce::MouseEvent& e) override
        {
            dragValue = param.getValue();
            lastDragY = e.position.y;
            if (! gestureOpen)
                attachment.beginGesture();
            gestureOpen = true;
            onGesture (true);
        }

        void mouseDrag (const juce::MouseEvent& e) override
        {
            if (! gestureOpen || ! (scale > 0.0f))
                return;

            const float dy = (lastDragY - e.position.y) / scale;
            lastDragY = e.position.y;
            const float factor = e.mods.isShiftDown() ? kFineFactor : 1.0f;
            // The unsnapped sum, so that slow movements accumulate.
            dragValue = juce::jlimit (0.0f, 1.0f, dragValue + dy / kDragUnitsPerRange * factor);

            const float plain = param.convertFrom0to1 (dragValue);
            if (! juce::approximatelyEqual (param.convertTo0to1 (plain), param.getValue()))
                attachment.setValueAsPartOfGesture (plain);
        }

        void mouseUp (const juce::MouseEvent&) override
        {
            if (! gestureOpen)
                return;
            attachment.endGesture();
            gestureOpen = false;
            onGesture (false);
        }

        void mouseDoubleClick (const juce::MouseEvent&) override
        {
            const float plainDefault = param.convertFrom0to1 (param.getDefaultValue());

            // JUCE 7.0.5 sends the double-click after the second release, so no gesture
            // is open and the reset is a complete one. Where a double-click comes while
            // a press still holds its gesture open, the reset goes inside that gesture
            // rather than nesting a second one, so the host sees one begin and one end.
            if (gestureOpen)
                attachment.setValueAsPartOfGesture (plainDefault);
            else
                attachment.setValueAsCompleteGesture (plainDefault);

            dragValue = param.getValue();
        }

    private:
        juce::RangedAudioParameter& param;
        std::function<void (bool)> onGesture;
        juce::ParameterAttachment attachment;
        float dragValue = 0.0f;
        float lastDragY = 0.0f;
        bool gestureOpen = false;
    };

    /** One of the five ratio buttons; all share the panel's ratio attachment. */
    class RatioHandle final : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        RatioHandle (juce::ParameterAttachment& ratioAttachment, int choiceIndex, const juce::String& label)
            : attachment (ratioAttachment),
              index (choiceIndex)
        {
            setTitle ("RATIO " + label);
            setComponentID (ParamID::ratio);
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
        }

        void mouseDown (const juce::MouseEvent&) override { attachment.setValueAsCompleteGesture (static_cast<float> (index)); }

    private:
        juce::ParameterAttachment& attachment;
        int index;
    };

    /** The clean switch: each press flips it. */
    class ToggleHandle final : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        ToggleHandle (juce::RangedAudioParameter& parameter, std::function<void()> onChange, const juce::String& label)
            : param (parameter),
              attachment (
                  parameter, [changed = std::move (onChange)] (float) { changed(); }, nullptr)
        {
            setTitle (label);
            setComponentID (param.getParameterID());
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
            attachment.sendInitialUpdate();
        }

        void mouseDown (const juce::MouseEvent&) override { attachment.setValueAsCompleteGesture (param.getValue() > 0.5f ? 0.0f : 1.0f); }

    private:
        juce::RangedAudioParameter& param;
        juce::ParameterAttachment attachment;
    };

    /** The parameters the panel binds to, found by ID in the processor's state. */
    struct PanelParameters
    {
        juce::RangedAudioParameter* ratio = nullptr;
        juce::RangedAudioParameter* knobs[5] {};
        juce::RangedAudioParameter* clean = nullptr;
        const std::atomic<float>* bypass = nullptr; // may be missing

        bool complete() const
        {
            for (auto* knob : knobs)
                if (knob == nullptr)
                    return false;
            return ratio != nullptr && clean != nullptr;
        }
    };

    PanelParameters findParameters (const zep::Context& context)
    {
        auto& state = context.parameters;
        PanelParameters found;
        found.ratio = state.getParameter (ParamID::ratio);
        for (int i = 0; i < 5; ++i)
            found.knobs[i] = state.getParameter (vt::chassis::kKnobs[i].paramId);
        found.clean = state.getParameter (ParamID::clean);
        found.bypass = context.bypass != nullptr ? context.bypass : state.getRawParameterValue (zep::ShellParamID::bypass);
        return found;
    }

    float plainValue (juce::RangedAudioParameter& parameter)
    {
        if (auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (&parameter))
            return floatParameter->get();
        return parameter.convertFrom0to1 (parameter.getValue());
    }

    class Panel final : public zep::Panel, private juce::Timer, public vt::PanelProbe
    {
    public:
        Panel (Product& owner, const PanelParameters& found)
            : product (owner),
              ratioParam (*found.ratio),
              ratioAttachment (
                  *found.ratio, [this] (float) { repaintDesign (vt::chassis::kRatioRowRepaint); }, nullptr),
              bypassValue (found.bypass)
        {
            for (int i = 0; i < 5; ++i)
            {
                knobParams[i] = found.knobs[i];
                knobs[i] = std::make_unique<KnobHandle> (
                    *knobParams[i], [this, i] { knobChanged (i); }, [this, i] (bool starts) { knobGesture (i, starts); });
                addAndMakeVisible (*knobs[i]);
            }

            for (int j = 0; j < 5; ++j)
            {
                const auto& button = vt::chassis::kRatioButtons[j];
                ratioButtons[j] = std::make_unique<RatioHandle> (ratioAttachment, button.index, button.label);
                addAndMakeVisible (*ratioButtons[j]);
            }
            ratioAttachment.sendInitialUpdate();

            cleanParam = found.clean;
            toggle = std::make_unique<ToggleHandle> (
                *cleanParam, [this] { repaintDesign (vt::chassis::kCleanAndLampRepaint); }, vt::chassis::kToggles[0].label);
            addAndMakeVisible (*toggle);

            meter.lastTickMs = juce::Time::getMillisecondCounterHiRes();
            startTimer (16);
        }

        ~Panel() override { stopTimer(); }

        void paint (juce::Graphics& g) override
        {
            vt::PanelFrame frame;
            for (int i = 0; i < 5; ++i)
                frame.knobs[i] = finiteOrZero (knobParams[i]->getValue());
            frame.ratio = finiteOrZero (ratioParam.getValue());
            frame.clean = finiteOrZero (cleanParam->getValue());
            frame.activeKnob = activeKnobIndex;
            if (activeKnobIndex >= 0)
                frame.activeKnobValue = finiteOrZero (plainValue (*knobParams[activeKnobIndex]));
            frame.bypassed = isBypassed();
            frame.meterDb = meter.meterDb;
            painter.paint (g, getWidth(), getHeight(), frame);
        }

        void resized() override
        {
            const auto design = vt::DesignTransform::forSize (getWidth(), getHeight());

            for (int i = 0; i < 5; ++i)
            {
                knobs[i]->setBounds (design.mapToComponent (vt::chassis::kKnobs[i].knobSquare()));
                knobs[i]->scale = design.scale;
            }
            for (int j = 0; j < 5; ++j)
                ratioButtons[j]->setBounds (design.mapToComponent (vt::chassis::kRatioButtons[j].hitArea()));
            toggle->setBounds (design.mapToComponent (vt::chassis::kToggles[0].hitArea()));
        }

        // PanelProbe
        int staticLayerRenders() const override { return painter.staticLayerRenders(); }
        int activeKnob() const override { return activeKnobIndex; }
        float meterDb() const override { return meter.meterDb; }
        double lastTickMs() const override { return meter.lastTickMs; }
        std::size_t heldBytes() const override { return painter.heldBytes(); }

        void tickAt (double nowMs) override
        {
            // Takes the peak since the previous tick; while bypassed it is consumed but not shown.
            const float peak = product.takeMeterPeak();
            if (meter.tick (nowMs, peak, isBypassed()))
                repaintDesign (vt::chassis::kMeterRect);
        }

        Invalidations takeInvalidations() override { return std::exchange (invalidations, {}); }

    private:
        void timerCallback() override { tickAt (juce::Time::getMillisecondCounterHiRes()); }

        bool isBypassed() const { return bypassValue != nullptr && bypassValue->load() > 0.5f; }

        void knobChanged (int i)
        {
            repaintDesign (vt::chassis::kKnobs[i].spillSquare());
            if (activeKnobIndex == i) // the readout shows this value
                repaintDesign (vt::chassis::kMeterRect);
        }

        void knobGesture (int i, bool starts)
        {
            activeKnobIndex = starts ? i : -1;
            repaintDesign (vt::chassis::kMeterRect);
        }

        /** Invalidates the part of the panel that a design rectangle covers. */
        void repaintDesign (const vt::chassis::Rect& r)
        {
            const auto area =
                vt::DesignTransform::forSize (getWidth(), getHeight()).mapToComponent (r).expanded (1).getIntersection (getLocalBounds());
            if (area.isEmpty())
                return;

            invalidations.bounds = invalidations.count == 0 ? area : invalidations.bounds.getUnion (area);
            ++invalidations.count;
            repaint (area);
        }

        Product& product;
        juce::RangedAudioParameter& ratioParam;
        juce::ParameterAttachment ratioAttachment;
        const std::atomic<float>* bypassValue;
        juce::RangedAudioParameter* knobParams[5] {};
        std::unique_ptr<KnobHandle> knobs[5];
        std::unique_ptr<RatioHandle> ratioButtons[5];
        juce::RangedAudioParameter* cleanParam = nullptr;
        std::unique_ptr<ToggleHandle> toggle;
        int activeKnobIndex = -1;
        vt::MeterBallistics meter;
        vt::PanelPainter painter;
        Invalidations invalidations;
    };
} // namespace

std::unique_ptr<zep::Panel> Product::createPanel (zep::Context& context)
{
    const auto found = findParameters (context);

    // The product declares every one of these and the shell builds them from its
    // declarations; a state built without them leaves nothing to bind.
    if (! found.complete())
        return nullptr;

    return std::make_unique<Panel> (*this, found);
}

} // namespace client
