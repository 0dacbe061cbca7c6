// What the painter puts on screen for given parameter values: the lit ratio
// buttons, the clean toggle and lamp, the area outside the artwork, and the
// whole panel at rest against a committed reference render.

#include "product/panel/PanelPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
vt::PanelFrame atRest()
{
    vt::PanelFrame frame;
    const float defaults[5] = { 0.4f, 29.0f / 48.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f };
    std::copy (defaults, defaults + 5, frame.knobs);
    return frame;
}

juce::Image paintFrame (vt::PanelPainter& painter, const vt::PanelFrame& frame, float pixelScale = 1.0f, int width = 720, int height = 366)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (static_cast<float> (width) * pixelScale)),
                       juce::jmax (1, juce::roundToInt (static_cast<float> (height) * pixelScale)), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    painter.paint (g, width, height, frame);
    return image;
}

juce::Image paintFrame (const vt::PanelFrame& frame)
{
    vt::PanelPainter painter;
    return paintFrame (painter, frame);
}

// Mean of one colour channel (0 red, 1 green, 2 blue, 3 alpha) over an area.
double meanChannel (const juce::Image& image, juce::Rectangle<int> area, int channel)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    double sum = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = data.getPixelColour (x, y);
            const juce::uint8 values[4] = { p.getRed(), p.getGreen(), p.getBlue(), p.getAlpha() };
            sum += values[channel];
        }
    return sum / static_cast<double> (area.getWidth() * area.getHeight());
}

// Mean absolute difference per channel over an area.
double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    double sum = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue())
                + std::abs (p.getAlpha() - q.getAlpha());
        }
    return sum / (4.0 * area.getWidth() * area.getHeight());
}

// Pixels where some channel differs by more than `tolerance`.
int countPixelsOffBy (const juce::Image& a, const juce::Image& b, int tolerance)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width; ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            const int worst = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
            count += worst > tolerance ? 1 : 0;
        }
    return count;
}

juce::Rectangle<int> buttonFace (int j)
{
    return { 425 + 37 * j + 4, 277 + 4, 24, 17 };
}
} // namespace

TEST (PanelPainter, AllPressesEveryRatioButtonAndOtherwiseOneIsLit)
{
    juce::Image renders[5];
    for (int r = 0; r < 5; ++r)
    {
        auto frame = atRest();
        frame.ratio = static_cast<float> (r) / 4.0f;
        renders[r] = paintFrame (frame);
    }

    for (int j = 0; j < 5; ++j)
    {
        // A face's red when it is lit on its own (ALL for the ALL button) and when another is chosen.
        const double lit = meanChannel (renders[j], buttonFace (j), 0);
        const double dark = meanChannel (renders[j == 0 ? 1 : 0], buttonFace (j), 0);
        ASSERT_GT (lit, dark + 20.0) << "button " << j;

        for (int r = 0; r < 5; ++r)
        {
            const bool shouldLight = r == j || (r == 4 && j < 4);
            const double red = meanChannel (renders[r], buttonFace (j), 0);
            EXPECT_EQ (std::abs (red - lit) < std::abs (red - dark), shouldLight) << "button " << j << " with ratio " << r;
        }
    }
}

TEST (PanelPainter, CleanAboveOneHalfFlipsTheToggleAndPutsOutTheLamp)
{
    const juce::Rectangle<int> toggleAndLamp (313, 168, 123, 46);
    const juce::Rectangle<int> lamp (316, 185, 12, 12);

    juce::Image renders[4];
    const float cleans[4] = { 0.0f, 0.5f, 0.51f, 1.0f };
    for (int i = 0; i < 4; ++i)
    {
        auto frame = atRest();
        frame.clean = cleans[i];
        renders[i] = paintFrame (frame);
    }

    EXPECT_EQ (meanDifference (renders[0], renders[1], toggleAndLamp), 0.0) << "0.5 is still off";
    EXPECT_EQ (meanDifference (renders[2], renders[3], toggleAndLamp), 0.0) << "0.51 is on";
    EXPECT_GT (meanDifference (renders[0], renders[3], { 400, 170, 26, 40 }), 5.0) << "the lever moves";
    EXPECT_GT (meanChannel (renders[0], lamp, 0), meanChannel (renders[3], lamp, 0) + 40.0) << "the lamp is lit only when not clean";
}

TEST (PanelPainter, OnlyTheArtworkIsDrawnAndTinySizesStillPaint)
{
    vt::PanelPainter painter;
    const auto wide = paintFrame (painter, atRest(), 1.0f, 1000, 366); // 140 spare on each side
    EXPECT_EQ (meanChannel (wide, { 0, 0, 140, 366 }, 3), 0.0);
    EXPECT_EQ (meanChannel (wide, { 860, 0, 140, 366 }, 3), 0.0);
    EXPECT_EQ (meanChannel (wide, { 140, 0, 720, 366 }, 3), 255.0);

    // Also at pixel scale 2 with the 2x images.
    const auto tall = paintFrame (painter, atRest(), 2.0f, 720, 500); // 67 spare above and below
    EXPECT_EQ (meanChannel (tall, { 0, 0, 1440, 134 }, 3), 0.0);
    EXPECT_EQ (meanChannel (tall, { 0, 134, 1440, 732 }, 3), 255.0);

    const int before = painter.staticLayerRenders();
    paintFrame (painter, atRest(), 1.0f, 0, 0);
    paintFrame (painter, atRest(), 2.0f, 1, 0);
    EXPECT_EQ (painter.staticLayerRenders(), before + 2);
}

TEST (PanelPainter, ARepaintAfterChangesDrawsWhatAFreshPainterDraws)
{
    // One painter carried through value, scale and size changes keeps caches (the
    // static layer, each knob's turned light, the image set); every picture must
    // equal a fresh painter's picture of the same frame.
    struct Step
    {
        const char* what;
        float input, mix, pixelScale;
        int width, height;
    };
    const Step steps[] = {
        { "at rest", 0.4f, 1.0f, 1.0f, 720, 366 },
        { "INPUT turned", 0.9f, 1.0f, 1.0f, 720, 366 },
        { "MIX turned too", 0.9f, 0.2f, 1.0f, 720, 366 },
        { "pixel scale 2", 0.9f, 0.2f, 2.0f, 720, 366 },
        { "INPUT back at scale 2", 0.4f, 0.2f, 2.0f, 720, 366 },
        { "back at scale 1", 0.4f, 0.2f, 1.0f, 720, 366 },
        { "wider at the same scale: everything moves right", 0.4f, 0.2f, 1.0f, 1000, 366 },
        { "wider and taller", 0.4f, 0.2f, 1.0f, 1000, 500 },
        { "scale 1.25 by size", 0.1f, 0.6f, 1.0f, 900, 458 },
    };

    vt::PanelPainter carried;
    for (const auto& step : steps)
    {
        auto frame = atRest();
        frame.knobs[0] = step.input;
        frame.knobs[4] = step.mix;
        const auto kept = paintFrame (carried, frame, step.pixelScale, step.width, step.height);
        vt::PanelPainter fresh;
        const auto expected = paintFrame (fresh, frame, step.pixelScale, step.width, step.height);
        EXPECT_EQ (countPixelsOffBy (kept, expected, 0), 0) << step.what;
    }
}

TEST (PanelPainter, PanelAtRestMatchesTheReferenceRender)
{
    // Set VANTREL_UPDATE_REFERENCE=1 to rewrite the reference after a deliberate change of the look.
    const auto referenceFile = juce::File (VANTREL_PANEL_REFERENCE_DIR).getChildFile ("panel-at-rest-1x.png");

    auto frame = atRest();
    const auto render = paintFrame (frame);

    if (std::getenv ("VANTREL_UPDATE_REFERENCE") != nullptr)
    {
        referenceFile.deleteFile();
        juce::FileOutputStream out (referenceFile);
        ASSERT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (render, out));
    }

    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);
    ASSERT_TRUE (reference.isValid()) << referenceFile.getFullPathName();
    ASSERT_EQ (reference.getBounds(), render.getBounds());

    // Small rounding differences may come with another renderer version; a missing
    // or misplaced part (even the 18-unit lamp) shows as a cluster of clearly wrong pixels.
    const auto expected = reference.convertedToFormat (juce::Image::ARGB);
    const double difference = meanDifference (render, expected, render.getBounds());
    const int wrongPixels = countPixelsOffBy (render, expected, 16);
    if (difference > 0.25 || wrongPixels > 100)
    {
        const auto actual = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("panel-at-rest-1x-actual.png");
        actual.deleteFile();
        juce::FileOutputStream out (actual);
        juce::PNGImageFormat().writeImageToStream (render, out);
        ADD_FAILURE() << "mean difference " << difference << " per channel, " << wrongPixels
                      << " pixels off by more than 16; this render is " << actual.getFullPathName();
    }
}
