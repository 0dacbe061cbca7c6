#pragma once

// The editor's window size: the limits the user and the host resize within, and
// the size a newly opened editor takes from the processor's stored size.

#include "shell/Product.h"

namespace zep
{

struct SizeLimits
{
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = 0;
    int maxHeight = 0;
};

/** The product's base size times its minimum and maximum scale, truncated toward zero. */
SizeLimits resizeLimits (const ProductInfo& info);

/** Longest side, in pixels, of an editor that may open. At a pixel scale of 2 its
    off-screen images are 16384 pixels per side, the usual limit of graphics
    textures; beyond that a window or its images may fail to allocate. */
constexpr int kLargestEditorSide = 8192;

/** The size a newly opened editor takes: the stored size, unchanged even outside the
    resize limits, unless it is unusable (a side below 1 or above kLargestEditorSide,
    or not a number): then the product's base size. */
juce::Rectangle<int> openingSize (const juce::var& storedWidth, const juce::var& storedHeight, const ProductInfo& info);

} // namespace zep
