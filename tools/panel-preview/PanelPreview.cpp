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

const char* const kAllImages[] = {
    "background.png", "knob_large_base.png", "knob_large_pointer.png", "knob_large_pointer_glow.png", "knob_large_sheen.png",
    "knob_large_spill.png", "knob_small_base.png", "knob_small_pointer.png", "knob_small_pointer_glow.png", "knob_small_sheen.png",
    "knob_small_spill.png", "knob_mix_base.png", "knob_mix_pointer.png", "knob_mix_pointer_glow.png", "knob_mix_sheen.png",
    "knob_mix_spill.png", "meter_needle.png", "meter_glass.png", "ratio_4_off.png", "ratio_4_on.png", "ratio_8_off.png",
    "ratio_8_on.png", "ratio_12_off.png", "ratio_12_on.png", "ratio_20_off.png", "ratio_20_on.png", "ratio_all_off.png",
    "ratio_all_on.png", "toggle_clean_off.png", "toggle_clean_on.png", "lamp_dirty_on.png", "readout_glyphs.png",
    "readout_key_gr_db.png", "readout_key_input.png", "readout_key_output.png", "readout_key_attack.png",
    "readout_key_release.png", "readout_key_mix.png", "readout_key_bypass.png",
};

// Every image at 2x, background first on its own row, the rest flowing in rows.
juce::Image contactSheet()
{
    const int margin = 16, labelHeight = 14, sheetWidth = 1472;
    std::vector<std::pair<juce::String, juce::Image>> images;
    for (const auto* name : kAllImages)
        images.emplace_back (name, chassisImage (name, true));

    // Lay out once to find the height, then draw.
    auto layout = [&] (juce::Graphics* g)
    {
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
