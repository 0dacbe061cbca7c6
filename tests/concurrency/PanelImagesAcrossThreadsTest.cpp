// Two instances opening their editors at the same moment, each painting its panel
// on its own thread: the process's images are decoded once (on two threads of its
// own), both panels paint from that one set, and both pictures come out the same.
// Under ThreadSanitizer this shows any race in finding, decoding or sharing them.

#include "product/panel/PanelPainter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace
{
struct Opening
{
    vt::PanelPainter painter;
    juce::Image picture { juce::Image::ARGB, 1440, 732, true, juce::SoftwareImageType() };

    void paint()
    {
        juce::Graphics g (picture);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        painter.paint (g, 720, 366, vt::PanelFrame {});
    }
};

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), static_cast<size_t> (da.width * da.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace

TEST (PanelImagesAcrossThreads, TwoEditorsOpeningAtOnceShareOneDecoding)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int decodedBefore = vt::PanelImageStore::decodedSets();

    Opening first, second;
    std::atomic<int> ready { 0 };
    auto open = [&ready] (Opening& opening) {
        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
        opening.paint();
    };

    std::thread one (open, std::ref (first));
    std::thread two (open, std::ref (second));
    one.join();
    two.join();

    ASSERT_NE (first.painter.images(), nullptr);
    EXPECT_EQ (first.painter.images(), second.painter.images());
    EXPECT_EQ (vt::PanelImageStore::decodedSets() - decodedBefore, 1);
    EXPECT_TRUE (samePixels (first.picture, second.picture));
    EXPECT_GT (first.painter.images()->pixelBytes(), 0u);
}
