// The editor frame with a test product: sizing and the stored size, painting,
// the shell controls, parameter tooltips and the host's control query.

#include "../shell/TestProduct.h"
#include "EditorTestSupport.h"

#include "editor/Editor.h"
#include "editor/PresetPicker.h"

#include <gtest/gtest.h>

#include <limits>

using namespace testing_products;
using namespace editor_testing;
using R = juce::Rectangle<int>;

namespace
{
// createEditor returns the base editor type, and the cast yields null for any other type. The
// unique_ptr takes ownership, so each test's editor is deleted when it leaves scope.
std::unique_ptr<zep::Editor> openEditor (zep::Processor& processor)
{
    return std::unique_ptr<zep::Editor> (dynamic_cast<zep::Editor*> (processor.createEditor()));
}

// Writes straight into the processor's stored size, which holds a juce::var. Tests can therefore
// plant strings, NaN or an empty var that a resize could never produce.
void storeSize (zep::Processor& processor, const juce::var& width, const juce::var& height)
{
    processor.editorWidth = width;
    processor.editorHeight = height;
}

// Reads the stored size back as ints, in the form the size tests compare with a rectangle's
// bottom-right corner.
juce::Point<int> storedSize (zep::Processor& processor)
{
    return { static_cast<int> (processor.editorWidth.getValue()), static_cast<int> (processor.editorHeight.getValue()) };
}

// A knob-like control: a component that carries a tooltip and has an inner child.
struct Control : juce::Component, juce::SettableTooltipClient
{
    // The ID names the parameter the control stands for. The inner child gives the control query a
    // starting point below the control, to show that it climbs to a parent.
    explicit Control (const juce::String& id, const juce::String& ownTooltip = {})
    {
        setComponentID (id);
        setTooltip (ownTooltip);
        addAndMakeVisible (inner);
    }

    juce::Component inner;
};

// A panel that resembles a product's: controls named by parameter IDs, a row of five
// buttons for one choice parameter, a nested group, and a refresh counter.
struct TestPanel : zep::Panel
{
    // All five mode buttons share the ID "mode", so one choice parameter has several controls.
    // nestedOn sits one level down, inside a group that has no ID.
    TestPanel()
    {
        for (auto* c : { &gainKnob, &mixKnob, &caseMismatch, &unknown })
            addAndMakeVisible (c);

        for (auto& button : modeButtons)
        {
            button.setComponentID ("mode");
            addAndMakeVisible (button);
        }

        group.addAndMakeVisible (nestedOn);
        addAndMakeVisible (group);
    }

    // Counts calls so a test can see that the editor's timer drives the panel.
    void refresh() override { ++refreshes; }

    Control gainKnob { "gain" };
    Control mixKnob { "mix", "my own tip" };
    Control caseMismatch { "Gain" };
    Control unknown { "nothing" };
    juce::TextButton modeButtons[5];
    juce::Component group;
    Control nestedOn { "on" };
    int refreshes = 0;
};

// Gives the first four parameter specs the tooltips that the tooltip test expects on the gain,
// mix, mode and on controls. When created is given, it receives a raw pointer to the panel the
// editor owns, so the pointer is usable only while that editor is open.
TestProductConfig productWithPanel (TestPanel** created = nullptr)
{
    auto config = passThroughProduct();
    config.specs[0].tooltip = "Gain tip";
    config.specs[1].tooltip = "Mix tip";
    config.specs[2].tooltip = "Mode tip";
    config.specs[3].tooltip = "On tip";
    config.panelFn = [created] (zep::Context&) -> std::unique_ptr<zep::Panel> {
        auto panel = std::make_unique<TestPanel>();
        if (created != nullptr)
            *created = panel.get();
        return panel;
    };
    return config;
}

// A product shaped like the compressor: 750 x 440 base, no shell controls.
TestProductConfig compactProduct()
{
    // With this base the sizing test expects limits of 562..1125 by 330..660. These are three
    // quarters and one and a half times 750 and 440, with 562.5 ending at 562.
    auto config = passThroughProduct();
    config.info.width = 750;
    config.info.height = 440;
    config.info.showShellControls = false;
    return config;
}

bool hasCornerResizer (juce::Component& editor)
{
    // Only the editor's direct children are checked.
    for (auto* child : editor.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            return true;
    return false;
}
} // namespace

// Sizing ----------------------------------------------------------------------

TEST (EditorSize, OpensAtTheStoredSizeAndResizesWithinTheProductsLimits)
{
    auto processor = makeProcessor (compactProduct());
    auto editor = openEditor (*processor);

    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), R (0, 0, 750, 440));
    EXPECT_TRUE (editor->isResizable());
    EXPECT_TRUE (hasCornerResizer (*editor));

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 562);
    EXPECT_EQ (constrainer->getMinimumHeight(), 330);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1125);
    EXPECT_EQ (constrainer->getMaximumHeight(), 660);

    // A user's or host's resize goes through the limits; width and height independently.
    constrainer->setBoundsForComponent (editor.get(), { 0, 0, 2000, 300 }, false, false, true, true);
    // The 2000 width is cut to the 1125 maximum and the 300 height is raised to the 330 minimum,
    // each on its own.
    EXPECT_EQ (editor->getBounds(), R (0, 0, 1125, 330));
    constrainer->setBoundsForComponent (editor.get(), { 0, 0, 600, 600 }, false, false, true, true);
    // 600 x 600 lies within both ranges, so it is applied unchanged even though its proportions
    // differ from the base 750 x 440.
    EXPECT_EQ (editor->getBounds(), R (0, 0, 600, 600));
}

TEST (EditorSize, NotResizableMeansNoCornerAndNoHostResizing)
{
    auto config = compactProduct();
    config.info.resizable = false;
    auto processor = makeProcessor (config);
    auto editor = openEditor (*processor);

    EXPECT_EQ (editor->getBounds(), R (0, 0, 750, 440));
    EXPECT_FALSE (editor->isResizable());
    EXPECT_FALSE (hasCornerResizer (*editor));
}

TEST (EditorSize, StoredSizesOpenUnchangedUnlessUnusable)
{
    struct Case
    {
        const char* what;
        juce::var width, height;
        R expected;
    };

    // Sizes beyond the resize limits open as stored. Only values of zero or less, values above
    // 8192 on a side, and non-numbers (a string, NaN or an empty var) fall back.
    const Case cases[] = {
        { "inside the limits", 800, 500, R (0, 0, 800, 500) },
        { "below the limits", 300, 200, R (0, 0, 300, 200) },
        { "above the limits", 1400, 900, R (0, 0, 1400, 900) },
        { "one pixel", 1, 1, R (0, 0, 1, 1) },
        { "largest side", 8192, 8192, R (0, 0, 8192, 8192) },
        // Unusable: the editor would be invisible, or its window and off-screen images
        // could not be allocated. It opens at the base size instead.
        { "zero width", 0, 440, R (0, 0, 750, 440) },
        { "negative height", 750, -20, R (0, 0, 750, 440) },
        { "huge width", 100000, 440, R (0, 0, 750, 440) },
        { "just too large", 8193, 440, R (0, 0, 750, 440) },
        { "largest int", std::numeric_limits<int>::max(), 440, R (0, 0, 750, 440) },
        { "not a number", juce::var ("wide"), 440, R (0, 0, 750, 440) },
        { "NaN", std::numeric_limits<double>::quiet_NaN(), 440, R (0, 0, 750, 440) },
        { "empty", juce::var(), juce::var(), R (0, 0, 750, 440) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each row gets a fresh processor, so one row's written-back size cannot leak into the
        // next.
        auto processor = makeProcessor (compactProduct());
        storeSize (*processor, c.width, c.height);

        auto editor = openEditor (*processor);
        EXPECT_EQ (editor->getBounds(), c.expected);
        // The size it opened at is what the processor now stores.
        EXPECT_EQ (storedSize (*processor), c.expected.getBottomRight());
    }
}

TEST (EditorSize, UnusableSizeFromARestoredStateOpensAtTheBaseSize)
{
    auto processor = makeProcessor (compactProduct());

    // A "width" that is not a number restores as 0.
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    // The blob is in copyXmlToBinary's form: an 8-byte header, then the XML text and a terminating
    // zero. That gives the offset of 8 and the length minus 9.
    auto text = juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, static_cast<int> (blob.getSize()) - 9);
    // Only the width attribute is replaced, so the height stays 440.
    text = text.replace ("width=\"750\"", "width=\"wide\"");
    juce::MemoryBlock broken;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), broken);
    processor->setStateInformation (broken.getData(), static_cast<int> (broken.getSize()));
    // The non-numeric width reads back as 0, which the editor then treats as unusable.
    ASSERT_EQ (storedSize (*processor), juce::Point<int> (0, 440));

    auto editor = openEditor (*processor);
    EXPECT_EQ (editor->getBounds(), R (0, 0, 750, 440));
}

TEST (EditorSize, ResizedSizeSurvivesReopeningAndSaveRestore)
{
    auto processor = makeProcessor (compactProduct());

    {
        // setSize writes the new size into the processor at once, while the editor is still open.
        auto editor = openEditor (*processor);
        editor->setSize (800, 500);
        EXPECT_EQ (storedSize (*processor), juce::Point<int> (800, 500));
    }

    // The first editor was deleted at the closing brace, so this is a second editor reading the
    // stored size.
    EXPECT_EQ (openEditor (*processor)->getBounds(), R (0, 0, 800, 500));

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    // A fresh processor shows that the size travels in the saved state, not only in the processor
    // that was resized.
    auto restored = makeProcessor (compactProduct());
    restored->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_EQ (openEditor (*restored)->getBounds(), R (0, 0, 800, 500));
}

TEST (EditorSize, RestoringWhileOpenChangesOnlyTheNextEditor)
{
    auto source = makeProcessor (compactProduct());
    storeSize (*source, 1000, 600);
    juce::MemoryBlock blob;
    source->getStateInformation (blob);

    auto processor = makeProcessor (compactProduct());
    auto editor = openEditor (*processor);
    // The restore replaces the stored size while an editor is open. That editor keeps its size,
    // and the restored 1000 x 600, which lies within the limits, applies to the next one.
    processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    EXPECT_EQ (editor->getBounds(), R (0, 0, 750, 440));
    editor.reset();
    EXPECT_EQ (openEditor (*processor)->getBounds(), R (0, 0, 1000, 600));
}

// Layout of the children ----------------------------------------------------------

TEST (EditorChildren, ShellDefaultProductPlacesPanelPickerAndFooterControls)
{
    TestPanel* panel = nullptr;
    auto config = productWithPanel (&panel);
    // One preset is enough to make the picker visible.
    config.presets = { { "", "Init", {} } };
    auto processor = makeProcessor (config);
    auto editor = openEditor (*processor);

    // passThroughProduct opens at 900 x 560 with the footer, the size
    // EditorLayout.ShellDefaultSizeWithFooter checks, so the children sit where that layout puts
    // them. At this width the picker is at its 236-pixel cap.
    ASSERT_EQ (editor->getBounds(), R (0, 0, 900, 560));
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds(), R (15, 59, 870, 430));
    EXPECT_TRUE (editor->getPresetPicker().isVisible());
    EXPECT_EQ (editor->getPresetPicker().getBounds(), R (214, 9, 236, 26));

    EXPECT_TRUE (editor->getInputTrim().isVisible());
    EXPECT_EQ (editor->getBypassButton().getBounds(), R (794, 518, 92, 28));
    EXPECT_EQ (editor->getInputLabel().getBounds(), R (14, 514, 52, 36));
    EXPECT_EQ (editor->getInputTrim().getBounds(), R (66, 514, 317, 36));
    EXPECT_EQ (editor->getOutputLabel().getBounds(), R (397, 514, 58, 36));
    EXPECT_EQ (editor->getOutputTrim().getBounds(), R (455, 514, 325, 36));
    EXPECT_EQ (editor->getInputLabel().getText(), "INPUT");
    EXPECT_EQ (editor->getOutputLabel().getText(), "OUTPUT");
    EXPECT_EQ (editor->getBypassButton().getButtonText(), "BYPASS");

    // The panel's refresh runs on the editor's timer.
    editor->timerCallback();
    EXPECT_EQ (panel->refreshes, 1);
}

TEST (EditorChildren, WithoutPresetsThePickerIsHiddenAndClicksDoNothing)
{
    auto processor = makeProcessor (compactProduct());
    auto editor = openEditor (*processor);
    auto& picker = editor->getPresetPicker();

    EXPECT_FALSE (picker.isVisible());
    EXPECT_EQ (picker.getShownName(), "");
    // Sets a known value so the clicks at both ends of the hidden picker can be seen to change
    // neither the parameter nor the program.
    setParam (*processor, "gain", 5.0f);
    clickAt (picker, 1, 5);
    clickAt (picker, picker.getWidth() - 1, 5);
    EXPECT_EQ (value (*processor, "gain"), 5.0f);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

TEST (EditorChildren, TinySizesShrinkThePanelToNothingAndStillPaint)
{
    TestPanel* panel = nullptr;
    auto processor = makeProcessor (productWithPanel (&panel));
    auto editor = openEditor (*processor);

    // A component never has a negative size (setBounds makes it zero), so the children
    // cannot show a layout that goes negative: EditorLayout.TinySizesGiveZeroExtentsNeverNegativeOnes
    // checks the rectangles themselves.
    editor->setSize (20, 30);
    // The panel keeps the well's offsets (15, 59) even though the editor is smaller than that;
    // only its size collapses to 0.
    EXPECT_EQ (panel->getBounds(), R (15, 59, 0, 0));
    paintToImage (*editor); // paints without trouble
}

// Shell controls -------------------------------------------------------------------

TEST (EditorShellControls, BoundToTheShellParametersBothWays)
{
    auto processor = makeProcessor (passThroughProduct());
    auto editor = openEditor (*processor);

    // Changes the parameter through the processor and reads it back from the slider.
    setParam (*processor, zep::ShellParamID::inputTrimDb, 6.0f);
    EXPECT_NEAR (editor->getInputTrim().getValue(), 6.0, 1e-4);

    // sendNotificationSync makes the change reach the parameter before the next line runs.
    // EXPECT_NEAR leaves room for small conversion differences between the slider's value and the
    // parameter's.
    editor->getOutputTrim().setValue (-3.0, juce::sendNotificationSync);
    EXPECT_NEAR (value (*processor, zep::ShellParamID::outputTrimDb), -3.0f, 1e-4f);

    editor->getBypassButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (value (*processor, zep::ShellParamID::bypass), 1.0f);
}

TEST (EditorShellControls, HiddenForACompactProductButStillBound)
{
    auto processor = makeProcessor (compactProduct());
    auto editor = openEditor (*processor);

    // The compact product hides the five shell children but keeps them in the editor, and the
    // lines below show the input trim still follows its parameter.
    for (auto* control :
         std::initializer_list<juce::Component*> { &editor->getInputTrim(), &editor->getOutputTrim(), &editor->getBypassButton(),
                                                   &editor->getInputLabel(), &editor->getOutputLabel() })
    {
        EXPECT_FALSE (control->isVisible());
        EXPECT_EQ (control->getParentComponent(), editor.get());
    }

    setParam (*processor, zep::ShellParamID::inputTrimDb, -4.0f);
    EXPECT_NEAR (editor->getInputTrim().getValue(), -4.0, 1e-4);
}

// Painting -------------------------------------------------------------------------

namespace
{
// Distinct colours for every role, so that a swapped role shows.
zep::Theme distinctTheme()
{
    zep::Theme theme;
    // Each role gets its own colour, with textDim green and accent red, so the text checks cannot
    // mistake them for the greys.
    theme.background = juce::Colour (0xFF101010);
    theme.headerFill = juce::Colour (0xFF202020);
    theme.wellFill = juce::Colour (0xFF000030);
    theme.outline = juce::Colour (0xFF404040);
    theme.text = juce::Colour (0xFFE0E0E0);
    theme.textDim = juce::Colour (0xFF00C000);
    theme.accent = juce::Colour (0xFFFF0000);
    theme.accentDim = juce::Colour (0xFF800000);
    theme.warning = juce::Colour (0xFFFFFF00);
    return theme;
}
} // namespace

TEST (EditorPaint, FillsHeaderRuleWellAndFooterWithTheThemeColours)
{
    auto config = passThroughProduct(); // 900 x 560 with footer, no panel
    config.info.theme = distinctTheme();
    config.info.title = "TITLE";
    auto processor = makeProcessor (config);
    auto editor = openEditor (*processor);
    const auto& t = config.info.theme;

    // Painting at 2 device pixels per pixel as well checks that the bands still hold when the
    // image has more pixels than the editor.
    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = paintToImage (*editor, scale);
        // Maps an editor coordinate to the image pixel it lands on at the current scale; for
        // example, (600, 43) at scale 2 becomes (1200, 86).
        const auto at = [&] (int x, int y) {
            return image.getPixelAt (juce::roundToInt (static_cast<float> (x) * scale), juce::roundToInt (static_cast<float> (y) * scale));
        };

        // Rows 0..42 are the header and row 43 is its 1-pixel rule. The well spans 58..490, and
        // the footer starts at 504 with its rule, then fills down to the bottom row, 559.
        EXPECT_EQ (at (3, 3), t.headerFill);
        EXPECT_EQ (at (600, 42), t.headerFill);
        EXPECT_EQ (at (600, 43), t.outline);     // the rule under the header
        EXPECT_EQ (at (600, 44), t.background);  // the gap above the well
        EXPECT_EQ (at (5, 300), t.background);   // left of the well
        EXPECT_EQ (at (450, 300), t.wellFill);   // the empty well
        EXPECT_EQ (at (450, 495), t.background); // between the well and the footer
        EXPECT_EQ (at (450, 504), t.outline);    // the rule on top of the footer
        EXPECT_EQ (at (450, 505), t.headerFill);
        EXPECT_EQ (at (450, 559), t.headerFill);
    }

    const auto image = paintToImage (*editor);
    // Text is anti-aliased, so these checks accept any pixel within 40 of the colour. At 900 wide
    // the version box starts at 796, which is 900 - 14 - 90.
    EXPECT_TRUE (containsColourNear (image, { 14, 0, 200, 44 }, t.accent, 40));  // title
    EXPECT_TRUE (containsColourNear (image, { 796, 0, 90, 44 }, t.textDim, 40)); // version
    // No pixel in the title area is near the dim colour, so the title is not drawn in the
    // version's colour.
    EXPECT_FALSE (containsColourNear (image, { 14, 0, 200, 44 }, t.textDim, 40));
}

TEST (EditorPaint, EngineBadgeOrSubtitleInTheFreeArea)
{
    struct Case
    {
        const char* engine;
        const char* subtitle;
        bool badge, subtitleDrawn;
    };

    const Case cases[] = {
        { "ENGINE", "", true, false },
        { "", "Subtitle", false, true },
        { "ENGINE", "Subtitle", true, false }, // only the badge
        { "", "", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.engine) + "/" + c.subtitle);
        auto config = compactProduct(); // the free area is 444 ... 646 with the picker shown
        // One preset keeps the picker shown, so the free area is the 444..646 that the
        // expectations below assume.
        config.presets = { { "", "Init", {} } };
        config.info.theme = distinctTheme();
        config.info.engine = c.engine;
        config.info.subtitle = c.subtitle;
        auto processor = makeProcessor (config);
        auto editor = openEditor (*processor);
        const auto image = paintToImage (*editor);
        const auto& t = config.info.theme;

        // The badge face spans (448, 10, 194, 24); its left end has no text on it.
        EXPECT_EQ (image.getPixelAt (452, 22) == t.outline, c.badge);
        // The subtitle is drawn in the accent colour. When an engine is set only the badge is
        // drawn, so no accent appears in the free area even if there is a subtitle.
        EXPECT_EQ (containsColourNear (image, { 444, 0, 202, 44 }, t.accent, 60), c.subtitleDrawn);
    }
}

TEST (EditorPaint, TitleFallsBackToTheName)
{
    auto config = compactProduct();
    config.info.theme = distinctTheme();
    config.info.name = "Name";
    // With an empty title the name is drawn in its place, in the accent colour the title area is
    // searched for.
    config.info.title = "";
    auto processor = makeProcessor (config);
    auto editor = openEditor (*processor);

    EXPECT_TRUE (containsColourNear (paintToImage (*editor), { 14, 0, 200, 44 }, config.info.theme.accent, 40));
}

// Tooltips ----------------------------------------------------------------------

TEST (EditorTooltips, PanelControlsGetTheirParametersTooltips)
{
    TestPanel* panel = nullptr;
    auto processor = makeProcessor (productWithPanel (&panel));
    auto editor = openEditor (*processor);

    // The tooltip comes from the spec of the parameter whose ID matches the control's component
    // ID.
    EXPECT_EQ (panel->gainKnob.getTooltip(), "Gain tip");
    EXPECT_EQ (panel->mixKnob.getTooltip(), "my own tip"); // a control's own tooltip stays
    for (auto& button : panel->modeButtons)                // one choice, five buttons, one tooltip
        EXPECT_EQ (button.getTooltip(), "Mode tip");
    EXPECT_EQ (panel->nestedOn.getTooltip(), "On tip"); // found inside a group without an ID
    EXPECT_EQ (panel->caseMismatch.getTooltip(), "");   // IDs compare case-sensitively
    // An ID that names no parameter leaves the tooltip empty.
    EXPECT_EQ (panel->unknown.getTooltip(), "");
}

// Host control query -------------------------------------------------------------

TEST (EditorControlQuery, ClimbsToTheControlThatNamesAParameter)
{
    TestPanel* panel = nullptr;
    auto processor = makeProcessor (productWithPanel (&panel));
    auto editor = openEditor (*processor);
    // The index the host would see, looked up by parameter ID.
    const auto indexOf = [&] (const juce::String& id) { return processor->parameters.getParameter (id)->getParameterIndex(); };

    ASSERT_GE (indexOf ("mix"), 0);
    // The query climbs from the given component through its parents to the first one whose
    // component ID names a parameter.
    EXPECT_EQ (editor->getControlParameterIndex (panel->gainKnob), indexOf ("gain"));
    EXPECT_EQ (editor->getControlParameterIndex (panel->mixKnob.inner), indexOf ("mix"));
    EXPECT_EQ (editor->getControlParameterIndex (panel->nestedOn.inner), indexOf ("on"));
    EXPECT_EQ (editor->getControlParameterIndex (panel->modeButtons[3]), indexOf ("mode"));
    EXPECT_EQ (editor->getControlParameterIndex (panel->unknown), -1);
    // The ID-less group, the panel, the editor and the picker name no parameter, and climbing from
    // them finds none, so each gives -1.
    EXPECT_EQ (editor->getControlParameterIndex (panel->group), -1);
    EXPECT_EQ (editor->getControlParameterIndex (*panel), -1);
    EXPECT_EQ (editor->getControlParameterIndex (*editor), -1);
    EXPECT_EQ (editor->getControlParameterIndex (editor->getPresetPicker()), -1);

    // The shell controls answer with the indexes of the shell parameters.
    EXPECT_EQ (editor->getControlParameterIndex (editor->getInputTrim()), indexOf ("inputTrimDb"));
    EXPECT_EQ (editor->getControlParameterIndex (editor->getOutputTrim()), indexOf ("outputTrimDb"));
    EXPECT_EQ (editor->getControlParameterIndex (editor->getBypassButton()), indexOf ("bypass"));
    // The slider's own text box is an inner child.
    ASSERT_GT (editor->getInputTrim().getNumChildComponents(), 0);
    // Climbing from the text box reaches the input trim slider.
    EXPECT_EQ (editor->getControlParameterIndex (*editor->getInputTrim().getChildComponent (0)), indexOf ("inputTrimDb"));
}

TEST (EditorControlQuery, HiddenShellControlsStillAnswer)
{
    auto processor = makeProcessor (compactProduct());
    auto editor = openEditor (*processor);

    // Visibility does not matter: the hidden input trim still answers with its parameter's index.
    ASSERT_FALSE (editor->getInputTrim().isVisible());
    EXPECT_EQ (editor->getControlParameterIndex (editor->getInputTrim()),
               processor->parameters.getParameter ("inputTrimDb")->getParameterIndex());
}
