#pragma once

#include "shell/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace zep
{

/** The preset menu: top-level items for the presets without a category, then one
    sub-menu per category in order of first appearance. Item IDs are the preset's
    index + 1; the current preset's item and its category's entry are ticked. */
juce::PopupMenu buildPresetMenu (const std::vector<Preset>& presets, int currentIndex);

/** Whether the product's parameters hold what selecting preset `index` sets
    (Processor::forEachPresetValue), within 0.0001 of each normalised range. An
    index outside the preset list counts as a match. */
bool parametersMatchPreset (Processor& processor, int index);

/** The header's preset control: "<" steps back, ">" steps forward (both wrap), the
    name box between them opens the preset menu. It shows the current program's name
    with " *" while the parameters differ from that preset. */
class PresetPicker : public juce::Component, public juce::Timer
{
public:
    enum Zone
    {
        none = 0,
        leftArrow = 1,
        nameBox = 2,
        rightArrow = 3,
    };

    PresetPicker (Processor& processor, const Theme& theme);
    ~PresetPicker() override;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** Every 100 ms, and at once after the picker changes the program: refreshes the
        shown name and the edited mark, repainting only when one of them changed. */
    void timerCallback() override;

    /** Builds the preset menu and shows it under the picker (asynchronously). */
    void showMenu();

    /** What the menu's result does: r > 0 selects program r − 1; 0 (dismissed) nothing. */
    void applyMenuResult (int result);

    /** The part of the picker at x (relative to the picker). */
    Zone zoneAt (int x) const noexcept;

    const juce::String& getShownName() const noexcept { return shownName; }
    bool isClean() const noexcept { return clean; }
    Zone getHoverZone() const noexcept { return hoverZone; }

    /** The name box's face: the outline colour, brightened while the mouse is over it. */
    juce::Colour nameBoxColour() const noexcept;

private:
    void selectProgram (int index);

    Processor& processor;
    const Theme& theme;
    // Shared with the open menu's result callback, so that the look-and-feel
    // outlives the menu windows even when the picker goes first.
    std::shared_ptr<juce::LookAndFeel_V4> menuLookAndFeel;
    juce::String shownName;
    bool clean = true;
    Zone hoverZone = none;
    bool menuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPicker)
};

} // namespace zep
