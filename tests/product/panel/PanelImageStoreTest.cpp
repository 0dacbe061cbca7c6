// The panel's decoded images are the process's, not each editor's: every panel of
// every instance paints from one set per density, reopening an editor decodes
// nothing, and the images go when the last instance and panel have gone.

#include "product/CompressorProduct.h"
#include "product/panel/PanelPainter.h"
#include "shell/Processor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Paints a panel of 720 x 366 units at the given pixel scale.
void paintAt (vt::PanelPainter& painter, float pixelScale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (720 * pixelScale), juce::roundToInt (366 * pixelScale), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    painter.paint (g, 720, 366, vt::PanelFrame {});
}

const client::Product& compressorOf (const zep::Processor& processor)
{
    return dynamic_cast<const client::Product&> (*processor.product);
}
} // namespace

TEST (PanelImageStore, EveryPanelOfEveryInstanceSharesOneSetPerDensity)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    zep::Processor first, second;
    ASSERT_EQ (compressorOf (first).panelImages, compressorOf (second).panelImages);
    const int decodedBefore = vt::PanelImageStore::decodedSets();

    vt::PanelPainter a, b, lowRes;
    paintAt (a, 2.0f);
    paintAt (b, 2.0f);
    paintAt (lowRes, 1.0f);

    ASSERT_NE (a.images(), nullptr);
    EXPECT_EQ (a.images(), b.images());
    EXPECT_TRUE (a.images()->hiRes);
    EXPECT_FALSE (lowRes.images()->hiRes);
    EXPECT_EQ (vt::PanelImageStore::decodedSets() - decodedBefore, 2) << "one decoding per density";

    // Within a set, knobs that show the same pictures share them.
    const auto& knobs = a.images()->knobs;
    EXPECT_EQ (knobs[0].base.image.getPixelData(), knobs[1].base.image.getPixelData()) << "INPUT and OUTPUT";
    EXPECT_EQ (knobs[2].spill.getPixelData(), knobs[3].spill.getPixelData()) << "ATTACK and RELEASE";
    EXPECT_EQ (a.heldBytes() - a.images()->pixelBytes(), b.heldBytes() - b.images()->pixelBytes()) << "each panel has its own layers";

    // Moving to the other density and back fetches the sets again, decoding nothing.
    paintAt (a, 1.0f);
    EXPECT_EQ (a.images(), lowRes.images());
    paintAt (a, 2.0f);
    EXPECT_EQ (a.images(), b.images());
    EXPECT_EQ (vt::PanelImageStore::decodedSets() - decodedBefore, 2);
}

TEST (PanelImageStore, AnInstanceKeepsTheImagesForItsNextEditorAndTheLastOneTakesThemAway)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<zep::Processor>();
    std::weak_ptr<const vt::PanelImages> decoded;
    int decodedBefore = vt::PanelImageStore::decodedSets();

    {
        vt::PanelPainter painter;
        paintAt (painter, 2.0f);
        decoded = compressorOf (*processor).panelImages->images (true);
    }
    EXPECT_FALSE (decoded.expired()) << "closing the editor kept the images for the instance";

    {
        vt::PanelPainter reopened;
        paintAt (reopened, 2.0f);
        EXPECT_EQ (reopened.images(), decoded.lock().get());
    }
    EXPECT_EQ (vt::PanelImageStore::decodedSets() - decodedBefore, 1);

    // A panel outliving every instance keeps what it paints with.
    auto lastPanel = std::make_unique<vt::PanelPainter>();
    paintAt (*lastPanel, 2.0f);
    processor.reset();
    EXPECT_FALSE (decoded.expired());

    lastPanel.reset();
    EXPECT_TRUE (decoded.expired()) << "the images outlived the last instance and panel";

    // A new instance starts from nothing and decodes on its first paint.
    processor = std::make_unique<zep::Processor>();
    decodedBefore = vt::PanelImageStore::decodedSets();
    vt::PanelPainter painter;
    paintAt (painter, 2.0f);
    EXPECT_EQ (vt::PanelImageStore::decodedSets() - decodedBefore, 1);
}
