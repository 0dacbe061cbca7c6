// The preset picker with a test product: click zones, stepping with wrap-around,
// the menu's structure and result, the edited mark, hover and accessibility.

#include "../shell/TestProduct.h"
#include "EditorTestSupport.h"

#include "editor/PresetPicker.h"

#include <gtest/gtest.h>

using namespace testing_products;
using namespace editor_testing;
using zep::PresetPicker;

namespace
{
// Six presets, each covering a case: an empty category (shown and listed at top level), a
// duplicated "gain" and an unknown "nothing" ID, a "Drums" category split by a top-level preset so
// first-appearance order matters, and a "drums" that differs only in case.
TestProductConfig productWithPresets()
{
    auto config = passThroughProduct(); // gain -24…24 dB (0), mix 0…1 (1), mode A/B/C (1), on (true)
    config.presets = {
        { "", "Init", {} },
        { "Drums", "Loud", { { "gain", 12.0f }, { "mix", 0.5f }, { "mode", 2.0f }, { "on", 0.0f } } },
        { "Bass", "Twice", { { "gain", 3.0f }, { "nothing", 1.0f }, { "gain", -6.0f } } }, // the later "gain" wins
        { "", "Flat", { { "mode", 0.0f } } },
        { "Drums", "Soft", { { "gain", -3.0f } } },
        { "drums", "Lower Case", {} }, // a category of its own
    };
    return config;
}

// Members are initialised in declaration order, and makePicker dereferences processor and theme,
// so picker must stay declared after both.
struct PickerFixture : ::testing::Test
{
    std::unique_ptr<zep::Processor> processor = makeProcessor (productWithPresets());
    zep::Theme theme;
    std::unique_ptr<PresetPicker> picker = makePicker();

    std::unique_ptr<PresetPicker> makePicker()
    {
        auto p = std::make_unique<PresetPicker> (*processor, theme);
        // At 216 pixels wide the zone test below puts the left arrow at 0..17, the name box at
        // 18..197 and the right arrow at 198..215.
        p->setBounds (0, 0, 216, 26);
        return p;
    }

    // x = 2 and x = 214 fall inside the arrows with margin, and y = 13 is the vertical middle of
    // the 26-pixel height.
    void clickLeft() { clickAt (*picker, 2, 13); }
    void clickRight() { clickAt (*picker, 214, 13); }
};

// A comparable copy of a menu item, so that EXPECT_EQ can compare whole menu trees and, through
// operator<<, print both trees on failure.
struct MenuEntry
{
    juce::String text;
    int id;
    bool ticked;
    std::vector<MenuEntry> subMenu;

    bool operator== (const MenuEntry& o) const { return text == o.text && id == o.id && ticked == o.ticked && subMenu == o.subMenu; }
};

// Recurses into sub-menus, so a failure message shows the full nesting.
std::ostream& operator<< (std::ostream& os, const MenuEntry& e)
{
    os << "{" << e.text << " id=" << e.id << (e.ticked ? " ticked" : "");
    for (const auto& s : e.subMenu)
        os << " " << s;
    return os << "}";
}

// The menu as plain data: every item's text, ID, tick, sub-menu; and whether any
// item is a separator, a section header or disabled.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu, bool& plain)
{
    std::vector<MenuEntry> entries;
    // The recursive call shares the same plain flag, so one odd item at any depth clears it and
    // nothing sets it back; callers must start it at true.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        plain = plain && ! item.isSeparator && ! item.isSectionHeader && item.isEnabled && item.image == nullptr;
        entries.push_back ({ item.text, item.itemID, item.isTicked,
                             item.subMenu != nullptr ? entriesOf (*item.subMenu, plain) : std::vector<MenuEntry> {} });
    }
    return entries;
}
} // namespace

TEST_F (PickerFixture, ClickZonesAreTheArrowsAndTheBoxBetween)
{
    // Each zone is checked at both of its edges, so a one-pixel shift of a boundary fails.
    const std::pair<int, PresetPicker::Zone> cases[] = {
        { 0, PresetPicker::leftArrow },    { 17, PresetPicker::leftArrow }, { 18, PresetPicker::nameBox },
        { 108, PresetPicker::nameBox },    { 197, PresetPicker::nameBox },  { 198, PresetPicker::rightArrow },
        { 215, PresetPicker::rightArrow },
    };

    for (const auto& [x, zone] : cases)
        EXPECT_EQ (picker->zoneAt (x), zone) << "x = " << x;
}

TEST_F (PickerFixture, ArrowsStepAndWrapAndShowTheNameAtOnce)
{
    // Six presets here, so the last index is 5.
    const int n = static_cast<int> (processor->presets.size());
    EXPECT_EQ (picker->getShownName(), "Init");

    // From index 0 the left arrow wraps to n − 1. The expected names show that a category is
    // joined to the name with " / ", while an empty category shows the name alone.
    clickLeft();
    EXPECT_EQ (processor->getCurrentProgram(), n - 1);
    EXPECT_EQ (picker->getShownName(), "drums / Lower Case"); // without waiting for the timer
    clickRight();
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (picker->getShownName(), "Init");

    // Covers every start index: at c = n − 1 the right arrow wraps to 0 and the left arrow then
    // wraps back.
    for (int c = 0; c < n; ++c)
    {
        processor->setCurrentProgram (c);
        clickRight();
        EXPECT_EQ (processor->getCurrentProgram(), (c + 1) % n);
        clickLeft();
        EXPECT_EQ (processor->getCurrentProgram(), c);
    }
}

TEST_F (PickerFixture, StepsFromAnIndexOutsideTheListUseTheSignedRemainder)
{
    // Written straight to the field, not through setCurrentProgram; timerCallback then refreshes
    // the shown name, which is empty for an index outside the list.
    processor->currentProgram = -1;
    picker->timerCallback();
    EXPECT_EQ (picker->getShownName(), "");
    EXPECT_TRUE (picker->isClean());

    clickRight(); // (−1 + 1) mod 6 = 0
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    processor->currentProgram = -1;
    clickLeft(); // (−1 + 6 − 1) mod 6 = 4
    EXPECT_EQ (processor->getCurrentProgram(), 4);
}

TEST (PresetMenu, TopLevelItemsThenOneSubMenuPerCategoryInOrderOfFirstAppearance)
{
    const auto presets = productWithPresets().presets;
    bool plain = true;
    // The second argument is the current index, here "Drums / Soft". The expected IDs are the
    // preset index plus one, which leaves 0 for a dismissed menu; sub-menu parents carry ID 0 and
    // are ticked when they hold the current preset.
    const auto entries = entriesOf (zep::buildPresetMenu (presets, 4), plain);

    const std::vector<MenuEntry> expected = {
        { "Init", 1, false, {} },
        { "Flat", 4, false, {} },
        { "Drums", 0, true, { { "Loud", 2, false, {} }, { "Soft", 5, true, {} } } },
        { "Bass", 0, false, { { "Twice", 3, false, {} } } },
        { "drums", 0, false, { { "Lower Case", 6, false, {} } } },
    };
    EXPECT_EQ (entries, expected);
    EXPECT_TRUE (plain) << "no separators, no section headers, nothing disabled, no icons";

    // A top-level current item ticks only itself.
    bool ignored = true;
    // Index 3 is "Flat", the second top-level item; the "Drums" parent at flat[2] must stay
    // unticked.
    const auto flat = entriesOf (zep::buildPresetMenu (presets, 3), ignored);
    EXPECT_TRUE (flat[1].ticked);
    EXPECT_FALSE (flat[2].ticked);

    // An index outside the list ticks nothing; no presets make an empty menu.
    for (const auto& e : entriesOf (zep::buildPresetMenu (presets, -1), ignored))
    {
        EXPECT_FALSE (e.ticked);
        for (const auto& s : e.subMenu)
            EXPECT_FALSE (s.ticked);
    }
    // An empty preset list with current index 0 still yields no items.
    EXPECT_EQ (zep::buildPresetMenu ({}, 0).getNumItems(), 0);
}

TEST_F (PickerFixture, MenuResultSelectsTheProgramAndADismissedMenuNothing)
{
    // Set away from its default first, so that ID 0 can be seen to leave parameters alone.
    setParam (*processor, "gain", 7.0f);

    picker->applyMenuResult (0);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (value (*processor, "gain"), 7.0f);

    // The preset lists gain 3 and then −6, and the final −6 shows the pairs are applied in order,
    // so the later one wins.
    picker->applyMenuResult (3); // "Bass / Twice"
    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_EQ (picker->getShownName(), "Bass / Twice");
    EXPECT_TRUE (picker->isClean());
    EXPECT_EQ (value (*processor, "gain"), -6.0f);
}

TEST_F (PickerFixture, EditedMarkFollowsTheRulesOfApplyingAPreset)
{
    // Changes reach the shown name and the clean flag only through timerCallback, so each check
    // below calls it first.
    processor->setCurrentProgram (1); // "Drums / Loud"
    picker->timerCallback();
    EXPECT_TRUE (picker->isClean());
    EXPECT_EQ (picker->getDescription(), "Drums / Loud");

    // The shell's trims and bypass never count.
    setParam (*processor, zep::ShellParamID::inputTrimDb, 6.0f);
    setParam (*processor, zep::ShellParamID::outputTrimDb, -6.0f);
    setParam (*processor, zep::ShellParamID::bypass, 1.0f);
    picker->timerCallback();
    EXPECT_TRUE (picker->isClean());

    // Any product parameter, including a choice and a switch, marks it; returning clears it.
    const std::pair<const char*, float> moves[] = { { "gain", 11.0f }, { "mix", 0.25f }, { "mode", 0.0f }, { "on", 1.0f } };
    for (const auto& [id, moved] : moves)
    {
        SCOPED_TRACE (id);
        // Read back after the preset was applied, so restoring it returns exactly the preset's
        // value.
        const float original = value (*processor, id);
        setParam (*processor, id, moved);
        picker->timerCallback();
        EXPECT_FALSE (picker->isClean());
        EXPECT_EQ (picker->getDescription(), "Drums / Loud (edited)");

        setParam (*processor, id, original);
        picker->timerCallback();
        EXPECT_TRUE (picker->isClean());
    }

    // Choosing the current preset again re-applies it and clears the mark.
    setParam (*processor, "gain", 0.0f);
    picker->timerCallback();
    ASSERT_FALSE (picker->isClean());
    // ID 2 is index 1, the preset already current, so the mark is cleared by applying it again and
    // not by a change of program.
    picker->applyMenuResult (2);
    EXPECT_TRUE (picker->isClean());
    EXPECT_EQ (value (*processor, "gain"), 12.0f);
}

TEST_F (PickerFixture, EditedMarkComparesListedDuplicatesAndUnlistedDefaults)
{
    processor->setCurrentProgram (2); // "Bass / Twice": gain 3 then -6; everything else at its default
    picker->timerCallback();
    EXPECT_TRUE (picker->isClean());

    setParam (*processor, "gain", 3.0f); // the earlier pair's value is not the preset's
    picker->timerCallback();
    EXPECT_FALSE (picker->isClean());
    setParam (*processor, "gain", -6.0f);

    setParam (*processor, "mode", 2.0f); // unlisted: expected at its default (index 1)
    picker->timerCallback();
    EXPECT_FALSE (picker->isClean());
    setParam (*processor, "mode", 1.0f);
    picker->timerCallback();
    EXPECT_TRUE (picker->isClean());
}

TEST_F (PickerFixture, EditedMarkToleratesOneTenThousandthOfTheRange)
{
    // getValue is normalised to 0..1, and mix is already 0..1, so one ten-thousandth of its range
    // is 0.0001; below, 0.00005 stays inside that and 0.0002 goes past it.
    auto* mix = processor->parameters.getParameter ("mix");
    const float preset = mix->getValue();

    mix->setValueNotifyingHost (preset - 0.00005f);
    picker->timerCallback();
    EXPECT_TRUE (picker->isClean());

    mix->setValueNotifyingHost (preset - 0.0002f);
    picker->timerCallback();
    EXPECT_FALSE (picker->isClean());
}

TEST_F (PickerFixture, HoverBrightensTheBoxOrLightsAnArrow)
{
    // Paints again on each call, so each pixel check sees the state after the latest mouse event.
    const auto image = [&] { return paintToImage (*picker); };
    // With no hover, pixel (100, 3) has the outline colour, so it is where the name box's colour
    // is drawn.
    EXPECT_EQ (image().getPixelAt (100, 3), theme.outline);

    picker->mouseMove (mouseAt (*picker, { 100.0f, 13.0f }));
    EXPECT_EQ (picker->getHoverZone(), PresetPicker::nameBox);
    EXPECT_EQ (picker->nameBoxColour(), juce::Colour (0xFF4E5055)); // the shell's outline 0xFF2B2E34, brightened
    EXPECT_EQ (image().getPixelAt (100, 3), juce::Colour (0xFF4E5055));

    picker->mouseMove (mouseAt (*picker, { 5.0f, 13.0f }));
    EXPECT_EQ (picker->getHoverZone(), PresetPicker::leftArrow);
    EXPECT_EQ (picker->nameBoxColour(), theme.outline);
    // The rectangle covers the whole left arrow; a tolerance of 40 allows for antialiased edges.
    EXPECT_TRUE (containsColourNear (image(), { 0, 0, 18, 26 }, theme.text, 40));

    // The exit point lies outside the component, and the hover zone must return to none rather
    // than keep the last arrow.
    picker->mouseExit (mouseAt (*picker, { -5.0f, 13.0f }));
    EXPECT_EQ (picker->getHoverZone(), PresetPicker::none);
    EXPECT_FALSE (containsColourNear (image(), { 0, 0, 18, 26 }, theme.text, 40)); // back to the dim colour
}

TEST_F (PickerFixture, AccessibleAsPresetWithTheShownName)
{
    EXPECT_EQ (picker->getTitle(), "PRESET");
    EXPECT_EQ (picker->getDescription(), "Init");
}

TEST_F (PickerFixture, NarrowPickersPaintWithoutNegativeAreas)
{
    // Widths 1, 10 and 20 are narrower than two 18-pixel arrows, and 40 leaves only 4 pixels for
    // the box; the test passes if painting finishes at every width.
    for (const int width : { 1, 10, 20, 40 })
    {
        picker->setSize (width, 26);
        paintToImage (*picker);
    }
}
