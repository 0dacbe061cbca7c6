// The compressor's editor, as a host gets it from the processor's createEditor:
// size and limits, theme, the picker over the thirteen factory presets, and the
// panel's controls (tooltips, host control query) once there is a panel.

#include "EditorTestSupport.h"

#include "editor/Editor.h"
#include "editor/PresetPicker.h"

#include <gtest/gtest.h>

using namespace editor_testing;
using R = juce::Rectangle<int>;

namespace
{
// Each test gets a fresh processor and its editor. The processor is declared first, so it is built
// before the editor and destroyed after it. The dynamic_cast gives null for any other editor type,
// which the first test asserts against.
struct CompressorEditor : ::testing::Test
{
    zep::Processor processor;
    std::unique_ptr<zep::Editor> editor { dynamic_cast<zep::Editor*> (processor.createEditor()) };

    zep::PresetPicker& picker() { return editor->getPresetPicker(); }

    // Takes the value in the parameter's own units and converts it to the 0 to 1 range before
    // notifying, as host automation would.
    void setParam (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
};

// Searches depth first through every descendant; the root itself is never compared.
void collectWithId (juce::Component& root, const juce::String& id, std::vector<juce::Component*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (child->getComponentID() == id)
            found.push_back (child);
        collectWithId (*child, id, found);
    }
}
} // namespace

TEST_F (CompressorEditor, OpensAtItsBaseSizeWithTheProductsThemeAndNoFooter)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), R (0, 0, 750, 440));

    auto* constrainer = editor->getConstrainer();
    // The expected limits are 0.75 and 1.5 times the 750 by 440 base size, with 562.5 written as
    // 562.
    EXPECT_EQ (R (constrainer->getMinimumWidth(), constrainer->getMinimumHeight(), constrainer->getMaximumWidth(),
                  constrainer->getMaximumHeight()),
               R (562, 330, 1125, 660));

    // The trim and bypass controls stay hidden even though their shell parameters exist, as the
    // edited-mark test sets them.
    EXPECT_FALSE (editor->getInputTrim().isVisible());
    EXPECT_FALSE (editor->getBypassButton().isVisible());
    EXPECT_TRUE (picker().isVisible());
    EXPECT_EQ (picker().getBounds(), R (214, 9, 216, 26));
    // Panel bounds are checked only when the product creates a panel.
    if (auto* panel = editor->getPanel())
    {
        EXPECT_EQ (panel->getBounds(), R (15, 59, 720, 366));
    }

    const auto image = paintToImage (*editor);
    EXPECT_EQ (image.getPixelAt (3, 3), juce::Colour (0xFF1B1B1C));  // header
    EXPECT_EQ (image.getPixelAt (3, 43), juce::Colour (0xFF2A2927)); // rule
    EXPECT_EQ (image.getPixelAt (3, 50), juce::Colour (0xFF141414)); // background
    EXPECT_EQ (image.getPixelAt (3, 436), juce::Colour (0xFF141414));
    EXPECT_TRUE (containsColourNear (image, { 14, 0, 200, 44 }, juce::Colour (0xFFF08C46), 40)); // "VANTREL"
}

TEST_F (CompressorEditor, PickerShowsDefaultAndWrapsAroundTheThirteenPresets)
{
    EXPECT_EQ (picker().getShownName(), "Default");
    EXPECT_TRUE (picker().isClean());

    // A click at the picker's left end steps back from program 0 and wraps to 12, the last of
    // thirteen.
    clickAt (picker(), 3, 13);
    EXPECT_EQ (processor.getCurrentProgram(), 12);
    EXPECT_EQ (picker().getShownName(), "Vocal / Clean Leveler");

    // A click near the right end of the 216-wide picker steps forward from 12 and wraps to 0.
    clickAt (picker(), 213, 13);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (picker().getShownName(), "Default");
}

TEST_F (CompressorEditor, MenuGroupsThePresetsByCategory)
{
    processor.setCurrentProgram (2);
    const auto menu = zep::buildPresetMenu (processor.presets, processor.getCurrentProgram());

    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        lines.add (item.text + " " + juce::String (item.itemID) + (item.isTicked ? " ticked" : ""));
    }

    // Item IDs are the program index plus 1, and the category headings carry 0. Program 2,
    // "Punch", is ticked along with its "Drums" heading.
    EXPECT_EQ (lines.joinIntoString (", "),
               "Default 1, Drums 0 ticked, Glue 2, Punch 3 ticked, Vantrel 4, Smash Parallel 5, Crushed 6, "
               "Bass 0, Steady 7, Growl 8, Thick Parallel 9, "
               "Vocal 0, Up Front 10, Aggressive 11, Parallel Grit 12, Clean Leveler 13");
}

TEST_F (CompressorEditor, ChoosingFromTheMenuAppliesThePreset)
{
    // Menu result 8 is program 7, following the plus-one offset.
    picker().applyMenuResult (8); // "Bass" → "Growl"
    EXPECT_EQ (processor.getCurrentProgram(), 7);
    EXPECT_EQ (picker().getShownName(), "Bass / Growl");
    EXPECT_TRUE (picker().isClean());
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("fetInput")->load(), 7.5f);
}

TEST_F (CompressorEditor, EditedMarkComesFromTheProductsParametersOnly)
{
    setParam ("fetInput", 6.0f);
    // The timer callback is called directly, so the edited mark updates without waiting for the
    // timer.
    picker().timerCallback();
    EXPECT_FALSE (picker().isClean());
    EXPECT_EQ (picker().getDescription(), "Default (edited)");

    setParam ("fetInput", 0.0f); // back to the default, which is the "Default" preset's value
    picker().timerCallback();
    EXPECT_TRUE (picker().isClean());

    // Moving the shell's trim and bypass must leave the preset clean, because only product
    // parameters count.
    setParam (zep::ShellParamID::inputTrimDb, 12.0f);
    setParam (zep::ShellParamID::bypass, 1.0f);
    picker().timerCallback();
    EXPECT_TRUE (picker().isClean());
}

TEST_F (CompressorEditor, HoveredNameBoxBrightensTheProductsOutline)
{
    picker().mouseMove (mouseAt (picker(), { 100.0f, 13.0f }));
    // The hover colour is checked both through the accessor and on the painted outline pixel.
    EXPECT_EQ (picker().nameBoxColour(), juce::Colour (0xFF4D4C4B));
    EXPECT_EQ (paintToImage (picker()).getPixelAt (100, 2), juce::Colour (0xFF4D4C4B));
}

TEST_F (CompressorEditor, PanelControlsCarryTooltipsAndAnswerTheControlQuery)
{
    if (editor->getPanel() == nullptr)
        GTEST_SKIP() << "the product creates no panel";

    for (const auto& spec : processor.specs)
    {
        SCOPED_TRACE (spec.id);
        std::vector<juce::Component*> controls;
        collectWithId (*editor->getPanel(), spec.id, controls);
        ASSERT_FALSE (controls.empty());
        if (spec.id == "ratio")
        {
            // Any other control must appear at least once, and "ratio" exactly five times.
            EXPECT_EQ (controls.size(), 5u); // the five ratio buttons share one ID and one tooltip
        }

        // Every matching control and each of its direct children must report this index, so the
        // host's control query answers wherever the pointer lands.
        const int index = processor.parameters.getParameter (spec.id)->getParameterIndex();
        for (auto* control : controls)
        {
            // The tooltip is checked only on controls that can hold one.
            if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (control))
            {
                EXPECT_EQ (client->getTooltip(), spec.tooltip);
            }
            EXPECT_EQ (editor->getControlParameterIndex (*control), index);
            for (auto* inner : control->getChildren())
                EXPECT_EQ (editor->getControlParameterIndex (*inner), index);
        }
    }
}
