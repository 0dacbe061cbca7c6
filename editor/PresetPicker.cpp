/*
 * Draws and drives the header's preset control. The zone under the mouse comes from x alone, and
 * the picker repaints only when that zone changes. A click either steps the processor's current
 * program, wrapping at both ends, or opens a menu built by buildPresetMenu. A 100 ms timer reads
 * the current program's name and checks its parameters against that preset, caching both, so paint
 * only reads shownName and clean. An open menu's callback holds a SafePointer and its own share of
 * the look-and-feel, so it still works after the picker is gone.
 */
#include "editor/PresetPicker.h"

#include <cmath>

namespace zep
{
namespace
{
    constexpr int kArrowWidth = 18;
    constexpr int kTextInset = 8; // between the name box's edge and the name
    constexpr float kBoxCorner = 3.0f;
    constexpr float kEditedTolerance = 0.0001f;
    constexpr int kRefreshIntervalMs = 100;
} // namespace

// Two passes. The first collects the distinct non-empty categories in order of first appearance,
// matching case-sensitively because ignoreCase is false. The second adds uncategorised presets at
// the top level and each category's presets to its own sub-menu. IDs are index + 1 because a
// result of 0 means the menu was dismissed, so preset 0 gets ID 1.
juce::PopupMenu buildPresetMenu (const std::vector<Preset>& presets, int currentIndex)
{
    juce::PopupMenu menu;
    juce::StringArray categories;

    for (const auto& preset : presets)
        if (preset.category.isNotEmpty())
            categories.addIfNotAlreadyThere (preset.category, false);

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const int index = static_cast<int> (i);
        if (presets[i].category.isEmpty())
            menu.addItem (index + 1, presets[i].name, true, index == currentIndex);
    }

    for (const auto& category : categories)
    {
        juce::PopupMenu subMenu;
        bool holdsCurrent = false;

        for (size_t i = 0; i < presets.size(); ++i)
        {
            const int index = static_cast<int> (i);
            if (presets[i].category != category)
                continue;

            subMenu.addItem (index + 1, presets[i].name, true, index == currentIndex);
            // Ticks the category's own entry when the current preset is inside it, so the path to
            // the ticked item stays visible.
            holdsCurrent = holdsCurrent || index == currentIndex;
        }

        menu.addSubMenu (category, subMenu, true, nullptr, holdsCurrent);
    }

    return menu;
}

bool parametersMatchPreset (Processor& processor, int index)
{
    bool matches = true;
    // One value beyond the tolerance marks the preset as edited: for example, expected 0.5 against
    // 0.5002 differs by 0.0002.
    processor.forEachPresetValue (index, [&matches] (juce::RangedAudioParameter& parameter, float expected) {
        if (std::abs (parameter.getValue() - expected) > kEditedTolerance)
            matches = false;
    });
    return matches; // an index outside the list sets nothing, so nothing differs
}

PresetPicker::PresetPicker (Processor& p, const Theme& t)
    : processor (p),
      theme (t),
      menuLookAndFeel (std::make_shared<juce::LookAndFeel_V4>())
{
    setTitle ("PRESET");

    menuLookAndFeel->setColour (juce::PopupMenu::backgroundColourId, theme.headerFill);
    menuLookAndFeel->setColour (juce::PopupMenu::textColourId, theme.text);
    menuLookAndFeel->setColour (juce::PopupMenu::headerTextColourId, theme.textDim);
    menuLookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.accentDim);
    menuLookAndFeel->setColour (juce::PopupMenu::highlightedTextColourId, theme.text);

    timerCallback(); // the name is known before the first paint
    startTimer (kRefreshIntervalMs);
}

PresetPicker::~PresetPicker()
{
    stopTimer();

    // An open menu would outlive the picker; its result finds the picker gone.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

// Never returns none. The left arrow is tested first, so it wins where the two arrows overlap on a
// picker narrower than 36 pixels. Negative x counts as leftArrow, and x at or past the width
// counts as rightArrow.
PresetPicker::Zone PresetPicker::zoneAt (int x) const noexcept
{
    if (x < kArrowWidth)
        return leftArrow;
    if (x >= getWidth() - kArrowWidth)
        return rightArrow;
    return nameBox;
}

juce::Colour PresetPicker::nameBoxColour() const noexcept
{
    return hoverZone == nameBox ? theme.outline.brighter (0.2f) : theme.outline;
}

void PresetPicker::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.setFont (theme.labelFont());

    g.setColour (hoverZone == leftArrow ? theme.text : theme.textDim);
    g.drawText ("<", 0, 0, kArrowWidth, h, juce::Justification::centred, false);

    g.setColour (hoverZone == rightArrow ? theme.text : theme.textDim);
    g.drawText (">", w - kArrowWidth, 0, kArrowWidth, h, juce::Justification::centred, false);

    // The box width clamps at 0, and an empty box is not filled.
    const auto box = juce::Rectangle<int> (kArrowWidth, 0, std::max (w - 2 * kArrowWidth, 0), h);
    if (! box.isEmpty())
    {
        g.setColour (nameBoxColour());
        g.fillRoundedRectangle (box.toFloat(), kBoxCorner);
    }

    // The name is inset 26 pixels from each side, so a 236-pixel picker leaves 184 pixels of text.
    // The final true lets drawText end an overlong name with an ellipsis.
    const int textInset = kArrowWidth + kTextInset;
    g.setColour (theme.text);
    g.drawText (clean ? shownName : shownName + " *", textInset, 0, std::max (w - 2 * textInset, 0), h, juce::Justification::centredLeft,
                true);
}

void PresetPicker::mouseMove (const juce::MouseEvent& e)
{
    const auto zone = zoneAt (e.x);
    if (zone != hoverZone)
    {
        hoverZone = zone;
        repaint();
    }
}

void PresetPicker::mouseExit (const juce::MouseEvent&)
{
    if (hoverZone != none)
    {
        hoverZone = none;
        repaint();
    }
}

void PresetPicker::mouseDown (const juce::MouseEvent& e)
{
    const int n = static_cast<int> (processor.presets.size());
    if (n == 0)
        return;

    // Signed remainders: both steps wrap for every index in the list.
    switch (zoneAt (e.x))
    {
        // Adding n - 1 keeps the dividend non-negative, because % in C++ keeps the dividend's
        // sign. With n = 5, stepping back from 0 gives (0 + 4) % 5 = 4.
        case leftArrow: selectProgram ((processor.getCurrentProgram() + n - 1) % n); break;
        case rightArrow: selectProgram ((processor.getCurrentProgram() + 1) % n); break;
        case nameBox: showMenu(); break;
        case none: break;
    }
}

void PresetPicker::selectProgram (int index)
{
    processor.setCurrentProgram (index); // ignores an index outside the list
    timerCallback();                     // show the change without waiting for the timer
}

void PresetPicker::showMenu()
{
    auto menu = buildPresetMenu (processor.presets, processor.getCurrentProgram());
    menu.setLookAndFeel (menuLookAndFeel.get());

    // Set before the menu shows, so the destructor knows to dismiss it.
    menuOpen = true;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                        [picker = juce::Component::SafePointer<PresetPicker> (this), keepAlive = menuLookAndFeel] (int result) {
        if (auto* p = picker.getComponent())
        {
            p->menuOpen = false;
            p->applyMenuResult (result);
        }
    });
}

void PresetPicker::applyMenuResult (int result)
{
    // Covers 0 for a dismissed menu.
    if (result <= 0)
        return;

    selectProgram (result - 1);
}

void PresetPicker::timerCallback()
{
    const int current = processor.getCurrentProgram();
    const auto name = processor.getProgramName (current);
    const bool nowClean = parametersMatchPreset (processor, current);

    // The early return skips repainting and the accessibility update on the ticks where nothing
    // changed.
    if (name == shownName && nowClean == clean)
        return;

    shownName = name;
    clean = nowClean;
    // The accessible description says "(edited)" where paint draws " *".
    setDescription (clean ? shownName : shownName + " (edited)");
    repaint();
}

} // namespace zep
