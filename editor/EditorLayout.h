#pragma once

// Where every part of the editor frame goes, for a given editor size. paint() and
// resized() both take their rectangles from here, so the header, the well and the
// footer that are drawn always match the children that are placed.

#include <juce_graphics/juce_graphics.h>

namespace zep
{

struct EditorLayout
{
    // Header
    int bar = 0;                     // height of the header bar
    juce::Rectangle<int> headerRule; // line under the header
    juce::Rectangle<int> title;
    juce::Rectangle<int> version;
    juce::Rectangle<int> picker;
    juce::Rectangle<int> freeArea;  // between the picker (or the title) and the version
    juce::Rectangle<int> badgeFace; // engine badge, at the right end of the free area
    juce::Rectangle<int> badgeText;

    // Content
    juce::Rectangle<int> well;
    juce::Rectangle<int> panel; // the well less one pixel on every side

    // Footer (empty rectangles when the shell controls are not shown)
    juce::Rectangle<int> footer;
    juce::Rectangle<int> footerRule;
    juce::Rectangle<int> bypassButton;
    juce::Rectangle<int> inputLabel;
    juce::Rectangle<int> inputTrim;
    juce::Rectangle<int> outputLabel;
    juce::Rectangle<int> outputTrim;
};

/** The frame's rectangles for an editor of width × height pixels. Every extent is
    computed in whole pixels and clamped at 0, so tiny sizes never give negative
    widths or heights. `lineWidth` is the theme's rule thickness (truncated). */
EditorLayout layoutEditor (int width, int height, bool pickerVisible, bool showShellControls, float lineWidth);

} // namespace zep
