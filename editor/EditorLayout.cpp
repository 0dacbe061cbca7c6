#include "editor/EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace zep
{
namespace
{
    constexpr int kHeaderHeight = 44;
    constexpr int kFooterHeight = 56;
    constexpr int kMargin = 14;
    constexpr int kTitleWidth = 200;
    constexpr int kVersionWidth = 90;
    constexpr int kPickerMaxWidth = 236;
    constexpr int kPickerInset = 9; // above and below the picker inside the bar
    constexpr int kWellTop = 58;    // header plus a 14-pixel gap
    constexpr int kBadgeMaxWidth = 300;
    constexpr int kBypassWidth = 92;
    constexpr int kInputLabelWidth = 52;
    constexpr int kOutputLabelWidth = 58;

    // The rule thickness in whole pixels, never negative and never more than `limit`.
    int ruleThickness (float lineWidth, int limit)
    {
        if (! (lineWidth >= 1.0f)) // also catches NaN
            return 0;
        return static_cast<int> (std::min (std::trunc (lineWidth), static_cast<float> (limit)));
    }

    void layoutFooter (EditorLayout& l, int width, int height, float lineWidth)
    {
        const int f = std::min (height, kFooterHeight);
        const int top = height - f;
        int inner = std::max (width - 2 * kMargin, 0);

        l.footer = { 0, top, width, f };
        l.footerRule = { 0, top, width, ruleThickness (lineWidth, f) };

        const int rowY = top + 10;
        const int rowHeight = std::max (f - 20, 0);

        const int b = std::min (inner, kBypassWidth);
        l.bypassButton = { kMargin + inner - b, top + 14, b, std::max (f - 28, 0) };
        inner -= b;
        inner -= std::min (inner, kMargin); // gap before the bypass button

        const int half = inner / 2;
        const int left = std::max (half - kMargin, 0);
        const int right = inner - half;

        const int inLabel = std::min (left, kInputLabelWidth);
        l.inputLabel = { kMargin, rowY, inLabel, rowHeight };
        l.inputTrim = { kMargin + inLabel, rowY, left - inLabel, rowHeight };

        const int outLabel = std::min (right, kOutputLabelWidth);
        l.outputLabel = { half + kMargin, rowY, outLabel, rowHeight };
        l.outputTrim = { half + kMargin + outLabel, rowY, right - outLabel, rowHeight };
    }
} // namespace

EditorLayout layoutEditor (int width, int height, bool pickerVisible, bool showShellControls, float lineWidth)
{
    width = std::max (width, 0);
    height = std::max (height, 0);

    EditorLayout l;

    // Header: title at the left, version at the right, the picker after the title and
    // a free area (badge or subtitle) between the picker and the version.
    l.bar = std::min (height, kHeaderHeight);
    const int rule = ruleThickness (lineWidth, l.bar);
    l.headerRule = { 0, l.bar - rule, width, rule };

    const int inner = std::max (width - 2 * kMargin, 0);
    const int titleW = std::min (inner, kTitleWidth);
    int rest = inner - titleW;
    const int versionW = std::min (rest, kVersionWidth);
    rest -= versionW;
    const int pickerW = std::min (std::clamp (rest / 2, 0, rest), kPickerMaxWidth);

    l.title = { kMargin, 0, titleW, l.bar };
    l.version = { kMargin + inner - versionW, 0, versionW, l.bar };
    l.picker = { kMargin + titleW, kPickerInset, pickerW, std::max (l.bar - 2 * kPickerInset, 0) };

    if (pickerVisible)
        l.freeArea = { titleW + pickerW + 2 * kMargin, 0, std::max (rest - pickerW - kMargin, 0), l.bar };
    else
        l.freeArea = { titleW + kMargin, 0, rest, l.bar };

    const int bw = std::min (l.freeArea.getWidth(), kBadgeMaxWidth);
    const int bx = l.freeArea.getRight() - bw;
    l.badgeFace = { bx + 4, 10, std::max (bw - 8, 0), std::max (l.bar - 20, 0) };
    l.badgeText = { bx + 10, 0, std::max (bw - 20, 0), l.bar };

    // Content: the well under the header (and above the footer), the panel inside it.
    // The content height may go negative with a footer; the derived heights clamp at 0.
    const int content = std::max (height - kHeaderHeight, 0) - (showShellControls ? kFooterHeight : 0);
    l.well = { kMargin, kWellTop, inner, std::max (content - 28, 0) };
    l.panel = { kMargin + 1, kWellTop + 1, std::max (width - 30, 0), std::max (content - 30, 0) };

    if (showShellControls)
        layoutFooter (l, width, height, lineWidth);

    return l;
}

} // namespace zep
