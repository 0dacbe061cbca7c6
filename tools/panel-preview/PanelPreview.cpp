// vantrel-panel-preview OUTDIR
//
// Renders the real panel at rest (every parameter at its default, no gain
// reduction) through client::Product::createPanel, at 720 x 366 and painted at
// pixel scales 1 and 2, into panel-1x.png and panel-2x.png, plus contact-sheet.png
// with every image at 2x on a grey ground. The panel's own painter draws it:
// there is no second implementation of its look.

#include "product/panel/ChassisGeometry.h"
#include "product/panel/ChassisImage.h"
#include "shell/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using namespace vt;

juce::Image renderPanel (float pixelScale)
{
    zep::Processor processor;
    zep::Context context { processor.parameters, processor.info };
    const auto panel = processor.product->createPanel (context);
    if (panel == nullptr)
        return {};

    panel->setSize (static_cast<int> (chassis::kDesignWidth), static_cast<int> (chassis::kDesignHeight));
    return panel->createComponentSnapshot (panel->getLocalBounds(), true, pixelScale);
}

// Every image at 2x, background first on its own row, the rest flowing in rows.
juce::Image contactSheet()
{
    const int margin = 16, labelHeight = 14, sheetWidth = 1472;
    std::vector<std::pair<juce::String, juce::Image>> images;
    for (const auto& name : chassisImageFiles())
        images.emplace_back (name, chassisImage (name.toRawUTF8(), true));

    // Lay out once to find the height, then draw.
    auto layout = [&] (juce::Graphics* g) {
        int x = margin, y = margin, rowHeight = 0;
        for (const auto& [name, image] : images)
        {
            const int w = juce::jmax (image.getWidth(), 60), h = image.getHeight() + labelHeight;
            if (x + w + margin > sheetWidth)
            {
                x = margin;
                y += rowHeight + margin;
                rowHeight = 0;
            }
            if (g != nullptr)
            {
                g->setColour (juce::Colour (0xff505050));
                g->fillRect (x, y, image.getWidth(), image.getHeight());
                g->drawImageAt (image, x, y);
                g->setColour (juce::Colours::white);
                g->setFont (11.0f);
                g->drawText (name, x, y + image.getHeight(), w, labelHeight, juce::Justification::centredLeft);
            }
            x += w + margin;
            rowHeight = juce::jmax (rowHeight, h);
        }
        return y + rowHeight + margin;
    };

    juce::Image sheet (juce::Image::RGB, sheetWidth, layout (nullptr), true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff303030));
    layout (&g);
    return sheet;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vantrel-panel-preview OUTDIR\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File outDir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! outDir.createDirectory())
    {
        std::cerr << "vantrel-panel-preview: cannot create " << outDir.getFullPathName() << "\n";
        return 1;
    }

    const std::pair<const char*, juce::Image> outputs[] = {
        { "panel-1x.png", renderPanel (1.0f) },
        { "panel-2x.png", renderPanel (2.0f) },
        { "contact-sheet.png", contactSheet() },
    };

    for (const auto& [name, image] : outputs)
    {
        const auto file = outDir.getChildFile (name);
        if (! writePng (image, file))
        {
            std::cerr << "vantrel-panel-preview: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << file.getFullPathName() << "\n";
    }
    return 0;
}
