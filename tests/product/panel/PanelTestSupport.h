#pragma once

// A processor with the compressor's panel built the way the editor builds it,
// and mouse events delivered straight to the panel's handles.

#include "product/CompressorProduct.h"
#include "product/panel/PanelProbe.h"
#include "shell/Processor.h"
#include "support/Mouse.h"

#include <gtest/gtest.h>

#include <memory>

namespace paneltest
{

struct PanelFixture
{
    explicit PanelFixture (int width = 720, int height = 366)
    {
        zep::Context context { processor.parameters, processor.info, &processor.liveBypass() }; // as the editor builds it
        panel = processor.product->createPanel (context);
        if (panel != nullptr)
            panel->setSize (width, height);
        probe = vt::probe (panel.get());
    }

    zep::Product& product() { return *processor.product; }

    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }

    float plain (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    void setPlain (const char* id, float value)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    /** The panel's n-th child with this component ID (the ratio buttons share one). */
    juce::Component* handle (const juce::String& id, int n = 0)
    {
        for (auto* child : panel->getChildren())
            if (child->getComponentID() == id && n-- == 0)
                return child;
        return nullptr;
    }

    juce::Image render (float pixelScale) { return panel->createComponentSnapshot (panel->getLocalBounds(), true, pixelScale); }

    zep::Processor processor;
    std::unique_ptr<zep::Panel> panel;
    vt::PanelProbe* probe = nullptr;
};

/** A mouse event at `y` (handle coordinates, x at the handle's middle). */
inline juce::MouseEvent mouseAt (juce::Component& target, float y, juce::ModifierKeys mods = {}, int clicks = 1)
{
    return testing_support::mouseAt (target, { static_cast<float> (target.getWidth()) / 2.0f, y }, mods, clicks);
}

/** Presses at y0, drags through each of `ys` in turn, and releases. */
inline void drag (juce::Component& target, float y0, std::initializer_list<float> ys, juce::ModifierKeys mods = {})
{
    target.mouseDown (mouseAt (target, y0, mods));
    float last = y0;
    for (float y : ys)
    {
        target.mouseDrag (mouseAt (target, y, mods));
        last = y;
    }
    target.mouseUp (mouseAt (target, last, mods));
}

/** Counts a parameter's host gestures and value changes. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override
    {
        ++changes;
        changesInsideGesture += open ? 1 : 0;
    }
    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
        {
            ++begins;
            nested = nested || open;
        }
        else
        {
            ++ends;
        }
        open = starting;
    }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0, changesInsideGesture = 0;
    bool open = false, nested = false;
};

} // namespace paneltest
