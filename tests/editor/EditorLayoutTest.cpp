// The editor frame's rectangles at the sizes that matter: the compressor's base size
// and limits, the shell-default size with a footer, and tiny sizes.

#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

using zep::layoutEditor;
using R = juce::Rectangle<int>;

namespace
{
struct HeaderCase
{
    int width, height;
    R picker, panel;
};
} // namespace

TEST (EditorLayout, CompressorBaseSizeFramesThePanelAtItsDesignSize)
{
    // At 750 x 440 the bar is 44 high and the 1-pixel rule sits on its last row, 43. The title
    // starts 14 in, and the version ends at 736, which is 750 - 14. The free area runs from the
    // picker's right edge (430) plus 14 to the version. The well starts at 44 + 14 = 58 and ends
    // 14 above the bottom, and the panel sits one pixel inside it.
    const auto l = layoutEditor (750, 440, true, false, 1.0f);

    EXPECT_EQ (l.bar, 44);
    EXPECT_EQ (l.headerRule, R (0, 43, 750, 1));
    EXPECT_EQ (l.title, R (14, 0, 200, 44));
    EXPECT_EQ (l.version, R (646, 0, 90, 44));
    EXPECT_EQ (l.picker, R (214, 9, 216, 26));
    EXPECT_EQ (l.freeArea, R (444, 0, 202, 44));
    EXPECT_EQ (l.well, R (14, 58, 722, 368));
    EXPECT_EQ (l.panel, R (15, 59, 720, 366));
    EXPECT_TRUE (l.footer.isEmpty());
}

TEST (EditorLayout, PickerAndPanelFollowTheWidthUpToThePickerCap)
{
    // The picker stays at x = 214. In these rows it grows one pixel for every two of width (122 at
    // 562, 216 at 750) until it stops at 236. At 300 wide its width is 0, and the panel's height
    // of 26 is 100 - 59 - 15.
    const HeaderCase cases[] = {
        { 750, 440, R (214, 9, 216, 26), R (15, 59, 720, 366) },
        { 562, 330, R (214, 9, 122, 26), R (15, 59, 532, 256) },   // smallest
        { 1125, 660, R (214, 9, 236, 26), R (15, 59, 1095, 586) }, // largest: the picker is capped
        { 300, 100, R (214, 9, 0, 26), R (15, 59, 270, 26) },      // no room left for the picker
    };

    for (const auto& c : cases)
    {
        // Names the size in any failure message, since all rows run inside one test.
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto l = layoutEditor (c.width, c.height, true, false, 1.0f);
        EXPECT_EQ (l.picker, c.picker);
        EXPECT_EQ (l.panel, c.panel);
    }
}

TEST (EditorLayout, ShellDefaultSizeWithFooter)
{
    // With the footer, the well ends 14 above it (58 + 432 = 490, with the footer at 504). The
    // footer row runs label, trim, label, trim and bypass from 14 to 886, with 14-pixel gaps after
    // each trim.
    const auto l = layoutEditor (900, 560, true, true, 1.0f);

    EXPECT_EQ (l.footer, R (0, 504, 900, 56));
    EXPECT_EQ (l.footerRule, R (0, 504, 900, 1));
    EXPECT_EQ (l.bypassButton, R (794, 518, 92, 28));
    EXPECT_EQ (l.inputLabel, R (14, 514, 52, 36));
    EXPECT_EQ (l.inputTrim, R (66, 514, 317, 36));
    EXPECT_EQ (l.outputLabel, R (397, 514, 58, 36));
    EXPECT_EQ (l.outputTrim, R (455, 514, 325, 36));
    EXPECT_EQ (l.well, R (14, 58, 872, 432));
    EXPECT_EQ (l.panel, R (15, 59, 870, 430));
}

TEST (EditorLayout, FreeAreaAndBadgeDependOnThePicker)
{
    const auto withPicker = layoutEditor (750, 440, true, false, 1.0f);
    // The badge face is the free area (444..646) inset by 4 on each side, and by 10 at the top and
    // bottom of the 44-pixel bar.
    EXPECT_EQ (withPicker.badgeFace, R (448, 10, 194, 24));
    EXPECT_EQ (withPicker.badgeText.getRight(), 636);

    // Without presets the free area starts right after the title.
    const auto withoutPicker = layoutEditor (750, 440, false, false, 1.0f);
    EXPECT_EQ (withoutPicker.freeArea, R (214, 0, 432, 44));

    // A wide free area: the badge keeps to its 300-pixel maximum at the right end.
    const auto wide = layoutEditor (1600, 440, false, false, 1.0f);
    EXPECT_EQ (wide.badgeFace.getRight(), wide.freeArea.getRight() - 4);
    EXPECT_EQ (wide.badgeFace.getWidth(), 300 - 8);
}

TEST (EditorLayout, RuleThicknessIsTheLineWidthInWholePixels)
{
    // A line width of 2.7 gives a 2-pixel rule, so the thickness is truncated rather than rounded.
    // The rule's top moves up to 42 to keep it on the bar's last rows, and a width of 0.5 gives no
    // rule at all.
    EXPECT_EQ (layoutEditor (750, 440, true, false, 2.7f).headerRule, R (0, 42, 750, 2));
    EXPECT_EQ (layoutEditor (750, 440, true, false, 0.5f).headerRule.getHeight(), 0);
    EXPECT_EQ (layoutEditor (750, 20, true, false, 30.0f).headerRule, R (0, 0, 750, 20)); // never beyond the bar
}

TEST (EditorLayout, TinySizesGiveZeroExtentsNeverNegativeOnes)
{
    // A 30-pixel height leaves a 30-pixel bar and nothing for the well. The picker keeps its
    // 9-pixel insets above and below, so its height is 30 - 18 = 12.
    const auto shortEditor = layoutEditor (750, 30, true, false, 1.0f);
    EXPECT_EQ (shortEditor.bar, 30);
    EXPECT_EQ (shortEditor.well.getHeight(), 0);
    EXPECT_EQ (shortEditor.panel.getHeight(), 0);
    EXPECT_EQ (shortEditor.picker.getHeight(), 12);

    // At 20 wide the two 14-pixel margins alone exceed the width, so each horizontal extent
    // collapses to 0.
    const auto narrow = layoutEditor (20, 440, true, false, 1.0f);
    for (const auto& area : { narrow.title, narrow.version, narrow.picker, narrow.freeArea, narrow.well, narrow.panel })
        EXPECT_EQ (area.getWidth(), 0);

    // Every rectangle at every small size, with and without picker and footer.
    for (int w = 0; w <= 130; w += 2)
        for (int h = 0; h <= 130; h += 2)
            for (const bool picker : { false, true })
                for (const bool footer : { false, true })
                {
                    // ASSERT ends the test at the first negative extent instead of reporting every
                    // later size as well.
                    const auto l = layoutEditor (w, h, picker, footer, 1.0f);
                    for (const auto& area :
                         { l.headerRule, l.title, l.version, l.picker, l.freeArea, l.badgeFace, l.badgeText, l.well, l.panel, l.footer,
                           l.footerRule, l.bypassButton, l.inputLabel, l.inputTrim, l.outputLabel, l.outputTrim })
                    {
                        ASSERT_GE (area.getWidth(), 0) << w << " x " << h;
                        ASSERT_GE (area.getHeight(), 0) << w << " x " << h;
                    }
                }
}
