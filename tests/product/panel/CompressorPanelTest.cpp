// The compressor panel as the editor gets it: its handles over the artwork, the
// mouse gestures that move the parameters, the areas it repaints, the meter timer
// and when the static layer is rendered.

#include "PanelTestSupport.h"

#include "product/panel/ChassisGeometry.h"
#include "shell/ParameterLayout.h"

using paneltest::GestureCounter;
using paneltest::PanelFixture;

namespace
{
const char* const kKnobIds[] = { "fetInput", "fetOutput", "attack", "release", "mix" };
} // namespace

// The panel has eleven children in a fixed order: the five knobs at 0 to 4, the five ratio buttons
// at 5 to 9 and the clean toggle at 10. The index loops here and in the bounds test below rely on
// that order.
TEST (CompressorPanel, HandlesCarryTheirParameterIdentity)
{
    PanelFixture f;
    ASSERT_NE (f.panel, nullptr);
    ASSERT_NE (f.probe, nullptr);
    ASSERT_EQ (f.panel->getNumChildComponents(), 11);

    const char* titles[] = { "INPUT", "OUTPUT", "ATTACK", "RELEASE", "MIX" };
    for (int i = 0; i < 5; ++i)
    {
        auto* knob = f.panel->getChildComponent (i);
        EXPECT_EQ (knob->getComponentID(), kKnobIds[i]);
        EXPECT_EQ (knob->getTitle(), titles[i]);
        EXPECT_EQ (knob->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
        EXPECT_NE (dynamic_cast<juce::SettableTooltipClient*> (knob), nullptr);
    }

    const char* ratioTitles[] = { "RATIO 4", "RATIO 8", "RATIO 12", "RATIO 20", "RATIO ALL" };
    for (int j = 0; j < 5; ++j)
    {
        auto* button = f.panel->getChildComponent (5 + j);
        // All five ratio buttons carry the one "ratio" parameter id and differ only in title and
        // position, which is why later tests pick one with f.handle ("ratio", n).
        EXPECT_EQ (button->getComponentID(), "ratio");
        EXPECT_EQ (button->getTitle(), ratioTitles[j]);
        EXPECT_EQ (button->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }

    auto* toggle = f.panel->getChildComponent (10);
    EXPECT_EQ (toggle->getComponentID(), "clean");
    EXPECT_EQ (toggle->getTitle(), "CLEAN");
    EXPECT_NE (dynamic_cast<juce::SettableTooltipClient*> (toggle), nullptr);
}

TEST (CompressorPanel, HandlesSitOnTheArtworkAtEverySize)
{
    // Bounds at the design size of 720 by 366, in child order. The scaled expectations below are
    // derived from these rectangles.
    const juce::Rectangle<int> atDesignSize[] = {
        { 58, 62, 120, 120 }, { 542, 62, 120, 120 }, { 258, 262, 60, 60 }, { 338, 262, 60, 60 }, { 634, 260, 64, 64 }, { 425, 277, 32, 25 },
        { 462, 277, 32, 25 }, { 499, 277, 32, 25 },  { 536, 277, 32, 25 }, { 573, 277, 32, 25 }, { 400, 178, 26, 26 },
    };

    PanelFixture f (720, 366);
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ (f.panel->getChildComponent (c)->getBounds(), atDesignSize[c]) << "child " << c;

    // Doubling both sides gives scale 2 exactly, so every rectangle doubles with no rounding.
    f.panel->setSize (1440, 732);
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ (f.panel->getChildComponent (c)->getBounds(), atDesignSize[c] * 2) << "child " << c;

    // Spare width is split on both sides.
    f.panel->setSize (1180, 549); // scale 1.5, 50 spare on each side
    EXPECT_EQ (f.panel->getChildComponent (4)->getBounds(), juce::Rectangle<int> (1001, 390, 96, 96));
    EXPECT_EQ (f.panel->getChildComponent (10)->getBounds(), juce::Rectangle<int> (650, 267, 39, 39));

    // Fractional edges round outwards: scale 1.25, 0.25 spare above and below.
    f.panel->setSize (900, 458);
    // The width sets scale 1.25, so the height is 366 * 1.25 = 457.5 and 0.25 is spare on each
    // side. For child 4 the left edge 792.5 floors to 792 and the right edge 872.5 ceils to 873,
    // giving width 81. The top 325.25 floors to 325 and the bottom 405.25 ceils to 406.
    EXPECT_EQ (f.panel->getChildComponent (4)->getBounds(), juce::Rectangle<int> (792, 325, 81, 81));
    // For the clean toggle the right edge 532.5 becomes 533, giving width 33. Its top 222.75
    // floors to 222 and its bottom 255.25 ceils to 256, giving height 34.
    EXPECT_EQ (f.panel->getChildComponent (10)->getBounds(), juce::Rectangle<int> (500, 222, 33, 34));
}

TEST (CompressorPanel, VerticalDragsMoveTheValue)
{
    // Each case presses the attack handle at y = 30, moves through ys in order and releases at the
    // last one. It then checks the normalised value and the gesture bookkeeping.
    struct Case
    {
        const char* what;
        int width;
        float startNormalised;
        std::initializer_list<float> ys; // drag path from y = 30, handle coordinates
        bool shift;
        float expectedNormalised;
    };
    // The numbers show that 22 design pixels move the value 0.1, so one pixel is 1/220 of the
    // range, and shift divides this by five. In the clamped cases the value stops at 0 or 1 and
    // the drag carries on from there: 0.1 clamps to 0 at y = 74, and 22 pixels back gives 0.1, not
    // the 0.0 measured from the press. At scale 2 a movement of 100 screen pixels counts as 50
    // design pixels.
    const Case cases[] = {
        { "22 units up", 720, 1.0f / 3.0f, { 8.0f }, false, 1.0f / 3.0f + 0.1f },
        { "22 units up in small steps", 720, 1.0f / 3.0f, { 25.0f, 19.5f, 13.0f, 8.0f }, false, 1.0f / 3.0f + 0.1f },
        { "22 units down", 720, 0.5f, { 52.0f }, false, 0.4f },
        { "shift: 22 units give 0.02", 720, 1.0f / 3.0f, { 8.0f }, true, 1.0f / 3.0f + 0.02f },
        { "press and release in place", 720, 0.5f, { 30.0f }, false, 0.5f },
        { "clamped at the bottom, and back", 720, 0.1f, { 74.0f, 52.0f }, false, 0.1f },
        { "clamped at the top, and back", 720, 0.95f, { -100.0f, -78.0f }, false, 0.9f },
        { "scale 2: 100 pixels are 50 units", 1440, 0.1f, { -70.0f }, false, 0.1f + 50.0f / 220.0f },
    };

    for (const auto& c : cases)
    {
        // The height keeps the 720:366 aspect, so the scale follows the width alone.
        PanelFixture f (c.width, c.width * 366 / 720);
        auto& attack = f.param ("attack");
        attack.setValueNotifyingHost (c.startNormalised);
        auto* knob = f.handle ("attack");
        ASSERT_NE (knob, nullptr);

        // The counter is attached before the press, so it sees the whole gesture, including one
        // that changes nothing.
        GestureCounter gestures (attack);
        paneltest::drag (*knob, 30.0f, c.ys, c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());

        EXPECT_NEAR (attack.getValue(), c.expectedNormalised, 1e-5f) << c.what;
        EXPECT_EQ (gestures.begins, 1) << c.what;
        EXPECT_EQ (gestures.ends, 1) << c.what;
        // No change may reach the parameter outside a begin/end pair.
        EXPECT_EQ (gestures.changes, gestures.changesInsideGesture) << c.what << ": every change inside the gesture";
    }

    // On the parameter's own scale: 22 units raise attack 3 to 3.6, with shift to 3.12.
    PanelFixture f;
    paneltest::drag (*f.handle ("attack"), 30.0f, { 8.0f });
    EXPECT_NEAR (f.plain ("attack"), 3.6f, 1e-4f);
    // Attack is put back to 3 so that the shift drag starts from the same plain value as the plain
    // drag above.
    f.setPlain ("attack", 3.0f);
    paneltest::drag (*f.handle ("attack"), 30.0f, { 8.0f }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR (f.plain ("attack"), 3.12f, 1e-4f);
}

TEST (CompressorPanel, DoubleClickReturnsAKnobToItsDefaultInOneGesture)
{
    struct Case
    {
        const char* id;
        float moved, expected;
    };
    // moved is a plain value away from the default, and expected is the plain default a
    // double-click must restore.
    const Case cases[] = { { "fetOutput", -7.0f, 5.0f }, { "mix", 0.35f, 1.0f }, { "fetInput", 12.0f, 0.0f }, { "release", 2.0f, 5.0f } };

    for (const auto& c : cases)
    {
        PanelFixture f;
        f.setPlain (c.id, c.moved);
        auto& knob = *f.handle (c.id);
        GestureCounter gestures (f.param (c.id));

        // JUCE 7.0.5 delivers a double-click as down, up, down, up, double-click (the
        // double-click comes from the second mouseUp; below, on its own). Here it comes
        // while the second press is still down, and a drag follows: the press's gesture
        // is open when the value resets.
        knob.mouseDown (paneltest::mouseAt (knob, 20.0f));
        knob.mouseUp (paneltest::mouseAt (knob, 20.0f));
        knob.mouseDown (paneltest::mouseAt (knob, 20.0f, {}, 2));
        knob.mouseDoubleClick (paneltest::mouseAt (knob, 20.0f, {}, 2));
        EXPECT_NEAR (f.plain (c.id), c.expected, 1e-5f) << c.id;

        // Moving on after the double-click continues from the default, not from the old value.
        knob.mouseDrag (paneltest::mouseAt (knob, 20.0f, {}, 2));
        knob.mouseUp (paneltest::mouseAt (knob, 20.0f, {}, 2));
        EXPECT_NEAR (f.plain (c.id), c.expected, 1e-5f) << c.id;

        // There is exactly one change and it falls inside the gesture the second press opened. The
        // reset joins that gesture instead of opening its own.
        EXPECT_EQ (gestures.changes, 1) << c.id;
        EXPECT_EQ (gestures.changesInsideGesture, 1) << c.id;
        // nested records a begin arriving while another gesture is still open.
        EXPECT_FALSE (gestures.nested) << c.id << ": no gesture begins inside another";
        EXPECT_EQ (gestures.begins, gestures.ends) << c.id;
    }

    // A double-click arriving on its own is one complete gesture; at the default it does nothing.
    PanelFixture f;
    f.setPlain ("mix", 0.5f);
    auto& mix = *f.handle ("mix");
    GestureCounter gestures (f.param ("mix"));
    // The first double-click resets mix from 0.5 to its default 1.0 as a complete gesture. The
    // second finds the value already at the default and adds no begin, end or change, so every
    // count stays at 1.
    mix.mouseDoubleClick (paneltest::mouseAt (mix, 10.0f, {}, 2));
    mix.mouseDoubleClick (paneltest::mouseAt (mix, 10.0f, {}, 2));
    EXPECT_EQ (f.plain ("mix"), 1.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (gestures.changes, 1);
}

TEST (CompressorPanel, RatioButtonsAndToggleActOnPressAsSingleGestures)
{
    PanelFixture f;
    auto& ratio = f.param ("ratio");
    auto& clean = f.param ("clean");
    GestureCounter ratioGestures (ratio);
    GestureCounter cleanGestures (clean);

    // Only mouseDown is sent, because buttons and the toggle act on the press without waiting for
    // a release.
    auto press = [] (juce::Component* c) { c->mouseDown (paneltest::mouseAt (*c, 5.0f)); };

    // The fifth button (RATIO ALL) sets plain value 4 and the second (RATIO 8) sets 1. The plain
    // ratio value is the button's index.
    press (f.handle ("ratio", 4));
    EXPECT_EQ (f.plain ("ratio"), 4.0f) << "ALL";
    press (f.handle ("ratio", 1));
    EXPECT_EQ (f.plain ("ratio"), 1.0f) << "8 after ALL";
    press (f.handle ("ratio", 1));
    // Pressing the already selected button leaves every count at 2.
    EXPECT_EQ (ratioGestures.begins, 2) << "pressing the selected button does nothing";
    EXPECT_EQ (ratioGestures.ends, 2);
    EXPECT_EQ (ratioGestures.changes, 2);
    EXPECT_EQ (ratioGestures.changesInsideGesture, 2);

    // The toggle flips clean on each press, from 0 to 1 and back, one gesture each.
    press (f.handle ("clean"));
    EXPECT_EQ (f.plain ("clean"), 1.0f);
    press (f.handle ("clean"));
    EXPECT_EQ (f.plain ("clean"), 0.0f);
    EXPECT_EQ (cleanGestures.begins, 2);
    EXPECT_EQ (cleanGestures.ends, 2);
    EXPECT_EQ (cleanGestures.changesInsideGesture, 2);
}

TEST (CompressorPanel, ClosingMidDragEndsTheHostGesture)
{
    // The fixture is on the heap, and its panel is destroyed while the drag is still held.
    auto f = std::make_unique<PanelFixture>();
    GestureCounter gestures (f->param ("fetInput"));
    auto& knob = *f->handle ("fetInput");
    knob.mouseDown (paneltest::mouseAt (knob, 50.0f));
    knob.mouseDrag (paneltest::mouseAt (knob, 40.0f));
    // Destroying the panel mid-drag must itself send the gesture end, since no mouseUp will ever
    // arrive.
    f->panel.reset();
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST (CompressorPanel, RepaintsOnlyTheAreaAChangeAffects)
{
    PanelFixture f;
    // The repaints from construction are discarded, so each case sees only the ones its change
    // causes.
    f.probe->takeInvalidations();

    // Every repaint area carries a one-pixel margin on each side.
    auto grown = [] (juce::Rectangle<int> r) { return r.expanded (1); };
    struct Case
    {
        const char* what;
        std::function<void (PanelFixture&)> change;
        juce::Rectangle<int> area;
    };
    // The areas are at design size. The MIX square would reach 599 + 134 + 1 = 734, so it is cut
    // at the panel's right edge of 720.
    const Case cases[] = {
        { "INPUT value", [] (PanelFixture& p) { p.setPlain ("fetInput", 3.0f); }, grown ({ 18, 22, 200, 200 }) },
        { "MIX value (half-unit spill square, clipped at the right edge)", [] (PanelFixture& p) { p.setPlain ("mix", 0.2f); },
          grown ({ 599, 225, 134, 134 }).withRight (720) },
        { "ratio", [] (PanelFixture& p) { p.setPlain ("ratio", 2.0f); }, grown ({ 393, 245, 244, 89 }) },
        { "clean", [] (PanelFixture& p) { p.setPlain ("clean", 1.0f); }, grown ({ 313, 168, 123, 46 }) },
        { "a drag begins", [] (PanelFixture& p) { p.handle ("release")->mouseDown (paneltest::mouseAt (*p.handle ("release"), 9.0f)); },
          grown ({ 291, 22, 132, 132 }) },
    };

    // The cases run in sequence on one fixture. The last one leaves RELEASE pressed for the checks
    // that follow.
    for (const auto& c : cases)
    {
        c.change (f);
        const auto invalidated = f.probe->takeInvalidations();
        EXPECT_EQ (invalidated.count, 1) << c.what;
        EXPECT_EQ (invalidated.bounds, c.area) << c.what;
    }

    // While RELEASE is dragged its value also repaints the readout in the meter.
    auto& release = *f.handle ("release");
    // The drag invalidates two areas. One is the meter area from the "a drag begins" case. The
    // other is the 128-pixel square centred on the RELEASE handle (338 + 30 = 304 + 64 = 368).
    release.mouseDrag (paneltest::mouseAt (release, -20.0f));
    auto invalidated = f.probe->takeInvalidations();
    EXPECT_EQ (invalidated.count, 2);
    EXPECT_EQ (invalidated.bounds, grown ({ 291, 22, 132, 132 }).getUnion (grown ({ 304, 228, 128, 128 })));

    // Another knob's change while RELEASE is held does not touch the meter.
    f.setPlain ("attack", 6.0f);
    // A change to attack repaints only its own square, centred on its handle (258 + 30 = 224 +
    // 64), even while RELEASE is held.
    EXPECT_EQ (f.probe->takeInvalidations().bounds, grown ({ 224, 228, 128, 128 }));

    release.mouseUp (paneltest::mouseAt (release, -20.0f));
    EXPECT_EQ (f.probe->takeInvalidations().bounds, grown ({ 291, 22, 132, 132 }));
    // After the release no knob is held, which the probe reports as -1.
    EXPECT_EQ (f.probe->activeKnob(), -1);

    // At scale 2 the areas double and the margin stays one pixel.
    f.panel->setSize (1440, 732);
    f.probe->takeInvalidations();
    f.setPlain ("ratio", 0.0f);
    // The ratio area doubles to 786, 490, 488 by 178, but the margin stays one pixel instead of
    // doubling to two.
    EXPECT_EQ (f.probe->takeInvalidations().bounds, juce::Rectangle<int> (786, 490, 488, 178).expanded (1));
}

TEST (CompressorPanel, MeterTimerTakesThePeakAndStaysQuietWhenIdle)
{
    PanelFixture f;
    f.probe->takeInvalidations();
    // This is the same area the pressed RELEASE knob invalidated in the repaint test.
    const auto meterArea = juce::Rectangle<int> (291, 22, 132, 132).expanded (1);
    // Ticks are driven with explicit times in 16 ms steps, so the readings do not depend on the
    // real clock.
    double now = f.probe->lastTickMs();

    f.probe->tickAt (now += 16.0);
    EXPECT_EQ (f.probe->takeInvalidations().bounds, meterArea) << "the first tick repaints";

    for (int i = 0; i < 10; ++i)
        f.probe->tickAt (now += 16.0);
    EXPECT_EQ (f.probe->takeInvalidations().count, 0) << "an idle panel paints nothing";

    f.product().publishMeterPeak (12.0f);
    f.probe->tickAt (now += 16.0);
    // A 12 dB peak reads about 1.95 dB after one tick, so the displayed value moves toward the
    // peak gradually rather than jumping to it.
    EXPECT_NEAR (f.probe->meterDb(), 1.95f, 0.01f);
    EXPECT_EQ (f.product().takeMeterPeak(), 0.0f) << "the peak is taken with the reading";
    EXPECT_EQ (f.probe->takeInvalidations().bounds, meterArea);

    // Bypass: the next tick repaints for the caption even with the meter steady, and it falls.
    f.setPlain ("bypass", 1.0f);
    f.product().publishMeterPeak (12.0f);
    f.probe->tickAt (now += 16.0);
    EXPECT_EQ (f.probe->takeInvalidations().count, 1);
    // Under bypass the reading drops below its last value even though a fresh peak was published.
    EXPECT_LT (f.probe->meterDb(), 1.95f);
    EXPECT_EQ (f.product().takeMeterPeak(), 0.0f) << "consumed while bypassed all the same";
}

TEST (CompressorPanel, StaticLayerIsRenderedOnlyWhenItsInputsChange)
{
    // Each step applies its change, then renders at the given pixel scale. A step passes when
    // exactly one static-layer render happens if rerenders is set, and none otherwise.
    PanelFixture f;
    struct Step
    {
        const char* what;
        std::function<void (PanelFixture&)> change;
        float pixelScale;
        bool rerenders;
    };
    // The meter, bypass, drag start and drag end leave the static layer alone. A moved MIX value,
    // ratio, clean, pixel scale and size each force one new render. A repeat at an unchanged scale
    // reuses the previous render.
    const Step steps[] = {
        { "first paint", [] (PanelFixture&) {}, 1.0f, true },
        { "nothing changed", [] (PanelFixture&) {}, 1.0f, false },
        { "meter moved", [] (PanelFixture& p) { p.product().publishMeterPeak (8.0f); p.probe->tickAt (p.probe->lastTickMs() + 16.0); }, 1.0f, false },
        { "bypass on", [] (PanelFixture& p) { p.setPlain ("bypass", 1.0f); }, 1.0f, false },
        { "drag starts", [] (PanelFixture& p) { p.handle ("mix")->mouseDown (paneltest::mouseAt (*p.handle ("mix"), 9.0f)); }, 1.0f, false },
        { "drag moves MIX", [] (PanelFixture& p) { p.handle ("mix")->mouseDrag (paneltest::mouseAt (*p.handle ("mix"), 30.0f)); }, 1.0f, true },
        { "drag ends", [] (PanelFixture& p) { p.handle ("mix")->mouseUp (paneltest::mouseAt (*p.handle ("mix"), 30.0f)); }, 1.0f, false },
        { "ratio", [] (PanelFixture& p) { p.setPlain ("ratio", 4.0f); }, 1.0f, true },
        { "clean", [] (PanelFixture& p) { p.setPlain ("clean", 1.0f); }, 1.0f, true },
        { "pixel scale 2", [] (PanelFixture&) {}, 2.0f, true },
        { "pixel scale 2 again", [] (PanelFixture&) {}, 2.0f, false },
        { "size", [] (PanelFixture& p) { p.panel->setSize (800, 400); }, 2.0f, true },
        { "back to scale 1", [] (PanelFixture&) {}, 1.0f, true },
    };

    int renders = f.probe->staticLayerRenders();
    for (const auto& step : steps)
    {
        step.change (f);
        f.render (step.pixelScale);
        const int now = f.probe->staticLayerRenders();
        EXPECT_EQ (now - renders, step.rerenders ? 1 : 0) << step.what;
        renders = now;
    }
}

namespace
{
// A host-side processor with nothing but a parameter state built from `specs`.
struct BareProcessor : juce::AudioProcessor
{
    // The state has no undo manager and uses the tree type "PARAMETERS". It holds only the
    // parameters built from specs.
    explicit BareProcessor (const std::vector<zep::ParamSpec>& specs)
        : juce::AudioProcessor (BusesProperties()),
          state (*this, nullptr, "PARAMETERS", layout (specs))
    {}

    // This is static so it can build the layout inside the member initialiser, before state
    // exists.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout (const std::vector<zep::ParamSpec>& specs)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout result;
        for (const auto& spec : specs)
            result.add (zep::createParameter (spec));
        return result;
    }

    const juce::String getName() const override { return "bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};
} // namespace

TEST (CompressorPanel, WorksWithoutABypassParameterButNotWithoutItsOwn)
{
    client::Product product;
    const zep::ProductInfo info;
    std::vector<zep::ParamSpec> specs;
    // The product declares only its own parameters into specs, with no shell parameter such as
    // bypass among them.
    product.declareParameters (specs);

    // No shell parameters at all: the meter is never forced to 0.
    BareProcessor withoutBypass (specs);
    // The context is given only the state and info, so the applied bypass is left at its default.
    zep::Context context { withoutBypass.state, info };
    auto panel = product.createPanel (context);
    ASSERT_NE (panel, nullptr);
    panel->setSize (720, 366);
    auto* probe = vt::probe (panel.get());
    product.publishMeterPeak (12.0f);
    probe->tickAt (probe->lastTickMs() + 16.0);
    // With no bypass parameter present, the meter still reads the 12 dB peak as about 1.95.
    EXPECT_NEAR (probe->meterDb(), 1.95f, 0.01f);
    EXPECT_TRUE (panel->createComponentSnapshot (panel->getLocalBounds()).isValid());

    // Without one of its own parameters there is nothing to bind: no panel, no crash.
    specs.erase (specs.begin() + 3);
    BareProcessor withoutRelease (specs);
    zep::Context incomplete { withoutRelease.state, info };
    // createPanel returns nullptr instead of a panel with a missing binding.
    EXPECT_EQ (product.createPanel (incomplete), nullptr);
}

TEST (CompressorPanel, ShowsTheBypassTheShellAppliesOverTheParameter)
{
    // In LV2 the host's enabled port takes the "bypass" parameter's place; the shell
    // hands the panel the bypass it applies, and the panel goes by that alone.
    zep::Processor processor;
    // The shell's applied bypass starts on while the "bypass" parameter stays at its default.
    std::atomic<float> applied { 1.0f };
    // The third field points at the atomic, and the panel reads it on its ticks, as the change
    // before the second tick shows.
    zep::Context context { processor.parameters, processor.info, &applied };
    auto panel = processor.product->createPanel (context);
    ASSERT_NE (panel, nullptr);
    auto* probe = vt::probe (panel.get());
    auto& product = *processor.product;
    double now = probe->lastTickMs();

    product.publishMeterPeak (12.0f);
    probe->tickAt (now += 16.0);
    // The reading stays at exactly 0 dB while the applied bypass is 1, whatever peak is published.
    EXPECT_EQ (probe->meterDb(), 0.0f) << "bypassed although the parameter is off";

    // Clearing the applied bypass lets the next tick read the same 1.95 dB as an unbypassed panel.
    applied = 0.0f;
    product.publishMeterPeak (12.0f);
    probe->tickAt (now += 16.0);
    EXPECT_NEAR (probe->meterDb(), 1.95f, 0.01f);
}
