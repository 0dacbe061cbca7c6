// The panel's compiled images, their lookup by file name, the design transform
// and the chassis geometry tables, and the artwork generator's copy of them.

#include "product/panel/ChassisGeometry.h"
#include "product/panel/ChassisImage.h"
#include "product/panel/DesignSpace.h"
#include "product/panel/PanelLaws.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// One expected panel image: its embedded file name and its width and height in 1x pixels.
struct ImageSpec
{
    const char* file;
    int width, height;
};

// Every panel image with its 1x size; all RGBA but the three spill images.
const ImageSpec kImages[] = {
    { "background.png", 720, 366 },
    { "knob_large_base.png", 120, 120 },
    { "knob_large_pointer.png", 120, 120 },
    { "knob_large_pointer_glow.png", 120, 120 },
    { "knob_large_sheen.png", 120, 120 },
    { "knob_large_spill.png", 200, 200 },
    { "knob_small_base.png", 60, 60 },
    { "knob_small_pointer.png", 60, 60 },
    { "knob_small_pointer_glow.png", 60, 60 },
    { "knob_small_sheen.png", 60, 60 },
    { "knob_small_spill.png", 128, 128 },
    { "knob_mix_base.png", 64, 64 },
    { "knob_mix_pointer.png", 64, 64 },
    { "knob_mix_pointer_glow.png", 64, 64 },
    { "knob_mix_sheen.png", 64, 64 },
    { "knob_mix_spill.png", 133, 133 },
    { "meter_needle.png", 132, 132 },
    { "meter_glass.png", 132, 132 },
    { "ratio_4_off.png", 96, 89 },
    { "ratio_4_on.png", 96, 89 },
    { "ratio_8_off.png", 96, 89 },
    { "ratio_8_on.png", 96, 89 },
    { "ratio_12_off.png", 96, 89 },
    { "ratio_12_on.png", 96, 89 },
    { "ratio_20_off.png", 96, 89 },
    { "ratio_20_on.png", 96, 89 },
    { "ratio_all_off.png", 96, 89 },
    { "ratio_all_on.png", 96, 89 },
    { "toggle_clean_off.png", 46, 46 },
    { "toggle_clean_on.png", 46, 46 },
    { "lamp_dirty_on.png", 18, 18 },
    { "readout_glyphs.png", 322, 30 },
    { "readout_key_gr_db.png", 40, 23 },
    { "readout_key_input.png", 40, 23 },
    { "readout_key_output.png", 44, 23 },
    { "readout_key_attack.png", 44, 23 },
    { "readout_key_release.png", 48, 23 },
    { "readout_key_mix.png", 30, 23 },
    { "readout_key_bypass.png", 44, 23 },
};

// A suffix test on the file name. It picks the expected colour type: spill images must be RGB (2),
// every other image RGBA (6).
bool isSpill (const char* file)
{
    return juce::String (file).endsWith ("_spill.png");
}

// The PNG header's colour type byte: 6 is RGBA, 2 is RGB.
int pngColourType (const char* file, bool hiRes)
{
    // The size starts at 0 and chassisResource writes the resource's byte count into it. The
    // result is -1 when the resource is missing or too short to reach byte 25. Byte 25 is the IHDR
    // colour type, after the 8-byte signature, the chunk length and type, the width and height,
    // and the bit depth.
    int size = 0;
    // The lookup takes the mangled resource name, not the file name, so the name goes through
    // chassisResourceName with the requested density first.
    const auto* data = static_cast<const unsigned char*> (vt::chassisResource (vt::chassisResourceName (file, hiRes), size));
    return data != nullptr && size > 25 ? data[25] : -1;
}
} // namespace

// Each table entry is checked at both densities: the 2x image must be exactly twice the 1x size on
// each side (background.png 720x366 becomes 1440x732), and its PNG must carry the colour type the
// spill rule expects.
TEST (ChassisImages, EveryImageExistsAtBothDensitiesWithItsSizeAndColourType)
{
    // The count is pinned so that adding an image to the build without a table row, or the
    // reverse, fails here as well as in the comparison below.
    EXPECT_EQ (std::size (kImages), 39u);

    // The table holds exactly the images the build embeds (assets/panel-images.txt).
    juce::StringArray tabled, embedded = vt::chassisImageFiles();
    for (const auto& spec : kImages)
        tabled.add (spec.file);
    // Both lists are sorted case-sensitively (false means do not ignore case), so the embedding
    // order does not matter. A duplicate on either side still makes the arrays differ.
    tabled.sort (false);
    embedded.sort (false);
    EXPECT_EQ (tabled, embedded);

    for (const auto& spec : kImages)
    {
        for (bool hiRes : { false, true })
        {
            const int scale = hiRes ? 2 : 1;
            const auto image = vt::chassisImage (spec.file, hiRes);
            ASSERT_TRUE (image.isValid()) << spec.file << (hiRes ? " 2x" : " 1x");
            EXPECT_EQ (image.getWidth(), spec.width * scale) << spec.file;
            EXPECT_EQ (image.getHeight(), spec.height * scale) << spec.file;
            // The colour type is read from the raw embedded bytes, not from the decoded image,
            // because decoding may convert the pixel format.
            EXPECT_EQ (pngColourType (spec.file, hiRes), isSpill (spec.file) ? 2 : 6) << spec.file;
        }
    }
}

// Resource names take a vt1x or vt2x prefix by density. Dots and hyphens both become underscores,
// so two spellings of one file reach the same resource.
TEST (ChassisImages, ResourceNamesMapDotsAndHyphens)
{
    EXPECT_EQ (vt::chassisResourceName ("knob_mix_spill.png", false), "vt1x_knob_mix_spill_png");
    EXPECT_EQ (vt::chassisResourceName ("knob_large_base.png", true), "vt2x_knob_large_base_png");
    EXPECT_EQ (vt::chassisResourceName ("knob-mix-spill.png", false), "vt1x_knob_mix_spill_png");

    // The hyphenated spelling finds the mix spill image: 133 pixels wide at 1x, and 266 at 2x on
    // the next check.
    const auto viaHyphens = vt::chassisImage ("knob-mix-spill.png", false);
    ASSERT_TRUE (viaHyphens.isValid());
    EXPECT_EQ (viaHyphens.getWidth(), 133);
    EXPECT_EQ (vt::chassisImage ("knob_mix_spill.png", true).getWidth(), 266);
}

TEST (ChassisImages, UnknownNamesGiveANullImage)
{
    // The size is seeded with a nonzero value to prove that a miss writes 0 instead of leaving the
    // caller's old value.
    int size = 123;
    EXPECT_EQ (vt::chassisResource ("vt1x_nothing_png", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_FALSE (vt::chassisImage ("nothing.png", false).isValid());
    EXPECT_FALSE (vt::chassisImage ("", true).isValid());
    EXPECT_FALSE (vt::chassisImage ("BACKGROUND.PNG", false).isValid()) << "names are case-sensitive";
    // Same name hash as "vt1x_background_png": only the exact name may match.
    EXPECT_FALSE (vt::chassisImage ("background.poH", false).isValid());
}

// chassisImage hands out a cached image, so two requests for the same file and density must point
// at one pixel buffer, not two decodes.
TEST (ChassisImages, RepeatedRequestsShareThePixelData)
{
    const auto first = vt::chassisImage ("meter_glass.png", true);
    const auto second = vt::chassisImage ("meter_glass.png", true);
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
}

// The panel decodes its own copies (shared through its store, not the toolkit's
// cache): they must be the very pixels the cached images have.
TEST (ChassisImages, FreshDecodesHaveTheCachedImagesPixels)
{
    // The loop covers every embedded file from the build's list, not just the table rows, at both
    // densities.
    for (const auto& file : vt::chassisImageFiles())
        for (bool hiRes : { false, true })
        {
            const auto cached = vt::chassisImage (file.toRawUTF8(), hiRes);
            const auto fresh = vt::decodeChassisImage (file.toRawUTF8(), hiRes);
            ASSERT_TRUE (fresh.isValid()) << file;
            // A fresh decode must own its pixels. Sharing the cached buffer would make the byte
            // comparison below trivially pass.
            EXPECT_NE (fresh.getPixelData(), cached.getPixelData()) << file << ": not a copy of its own";
            // Format and bounds are asserted first, so both bitmaps have the same row length
            // before any memcmp runs.
            ASSERT_EQ (fresh.getFormat(), cached.getFormat()) << file;
            ASSERT_EQ (fresh.getBounds(), cached.getBounds()) << file;

            const juce::Image::BitmapData a (fresh, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData b (cached, juce::Image::BitmapData::readOnly);
            // Rows are compared one at a time over width times pixel stride bytes. Padding that
            // the line stride may add past each row is skipped.
            for (int y = 0; y < a.height; ++y)
                ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), static_cast<size_t> (a.width * a.pixelStride)), 0)
                    << file << (hiRes ? " 2x" : " 1x") << ", row " << y;
        }

    // An unknown name must give an invalid image from the uncached decode path too.
    EXPECT_FALSE (vt::decodeChassisImage ("nothing.png", false).isValid());
}

// The cases show forSize scaling by the smaller of width/720 and height/366 and centring the rest.
// For 1000x366 the scale is min(1.39, 1) = 1, with offsetX (1000 - 720) / 2 = 140. For 720x500 it
// is offsetY (500 - 366) / 2 = 67.
TEST (DesignSpace, ScalesUniformlyAndCentres)
{
    struct Case
    {
        int w, h;
        float scale, x, y;
    };
    const Case cases[] = {
        { 720, 366, 1.0f, 0.0f, 0.0f },
        { 1440, 732, 2.0f, 0.0f, 0.0f },
        { 1000, 366, 1.0f, 140.0f, 0.0f },
        { 720, 500, 1.0f, 0.0f, 67.0f },
    };

    for (const auto& c : cases)
    {
        const auto t = vt::DesignTransform::forSize (c.w, c.h);
        EXPECT_FLOAT_EQ (t.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ (t.offsetX, c.x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ (t.offsetY, c.y) << c.w << "x" << c.h;
    }

    const auto t = vt::DesignTransform::forSize (1000, 366);
    // With offset 140, the rectangle spans x 150.5 to 153.5 and y 20.25 to 24.25. The expected
    // result is the smallest integer rectangle enclosing it: 150..154 by 20..25, so 4 wide and 5
    // high.
    EXPECT_EQ (t.mapToComponent ({ 10.5f, 20.25f, 3.0f, 4.0f }), juce::Rectangle<int> (150, 20, 4, 5));
}

// The cases show 2x images chosen only when the device scale times the design scale exceeds 1. For
// 1080x549 the design scale is 1.5, so 1 x 1.5 qualifies, while 1 x 1 does not.
TEST (DesignSpace, HiResImagesOnlyAboveOneDevicePixelPerUnit)
{
    EXPECT_TRUE (vt::useHiResImages (2.0f, 1.0f));
    EXPECT_TRUE (vt::useHiResImages (1.0f, vt::DesignTransform::forSize (1080, 549).scale));
    EXPECT_FALSE (vt::useHiResImages (1.0f, 1.0f));
}

// The first five knobs must appear in this fixed parameter order. Each knob's image names follow
// from its family: large, small or mix.
TEST (ChassisGeometry, KnobTable)
{
    using vt::chassis::kKnobs;
    const char* ids[] = { "fetInput", "fetOutput", "attack", "release", "mix" };
    const char* families[] = { "large", "large", "small", "small", "mix" };

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_STREQ (kKnobs[i].paramId, ids[i]);
        const juce::String family = families[i];
        EXPECT_EQ (juce::String (kKnobs[i].baseImage), "knob_" + family + "_base.png");
        EXPECT_EQ (juce::String (kKnobs[i].glowImage), "knob_" + family + "_pointer_glow.png");
        EXPECT_EQ (juce::String (kKnobs[i].spillImage), "knob_" + family + "_spill.png");
        // Every image the tables name exists.
        for (const char* file :
             { kKnobs[i].baseImage, kKnobs[i].pointerImage, kKnobs[i].glowImage, kKnobs[i].sheenImage, kKnobs[i].spillImage })
            EXPECT_TRUE (vt::chassisImage (file, false).isValid()) << file;
    }

    // Exact float comparisons: the attack and release nominal positions are stored as these
    // literal values.
    EXPECT_EQ (kKnobs[2].nominal, 0.3333f);
    EXPECT_EQ (kKnobs[3].nominal, 0.6667f);

    // Both squares share the knob's centre. The 64-pixel knob at (634, 260) is centred on 666,
    // 292, and the 133-pixel spill square starts at 666 - 66.5 = 599.5, so half-pixel origins are
    // expected.
    const auto mixSquare = kKnobs[4].knobSquare();
    const auto mixSpill = kKnobs[4].spillSquare();
    EXPECT_EQ (mixSquare.x, 634.0f);
    EXPECT_EQ (mixSquare.y, 260.0f);
    EXPECT_EQ (mixSquare.width, 64.0f);
    EXPECT_EQ (mixSpill.x, 599.5f);
    EXPECT_EQ (mixSpill.y, 225.5f);
    EXPECT_EQ (mixSpill.width, 133.0f);
}

// The five ratio buttons sit in order with 32x25 hit areas spaced 37 apart from x 425, so button 4
// starts at 573.
TEST (ChassisGeometry, RatioButtonsAndToggleHitAreas)
{
    for (int j = 0; j < 5; ++j)
    {
        const auto& button = vt::chassis::kRatioButtons[j];
        EXPECT_EQ (button.index, j);
        // Each button's images are named after its label.
        const auto stem = "ratio_" + juce::String (button.label).toLowerCase();
        EXPECT_EQ (juce::String (button.offImage), stem + "_off.png");
        EXPECT_EQ (juce::String (button.onImage), stem + "_on.png");
        const auto hit = button.hitArea();
        EXPECT_EQ (hit.x, 425.0f + 37.0f * static_cast<float> (j));
        EXPECT_EQ (hit.y, 277.0f);
        EXPECT_EQ (hit.width, 32.0f);
        EXPECT_EQ (hit.height, 25.0f);
        EXPECT_TRUE (vt::chassisImage (button.offImage, true).isValid()) << button.offImage;
        EXPECT_TRUE (vt::chassisImage (button.onImage, true).isValid()) << button.onImage;
    }

    // The first toggle has a 26x26 hit area and is bound to the "clean" parameter.
    const auto hit = vt::chassis::kToggles[0].hitArea();
    EXPECT_EQ (hit.x, 400.0f);
    EXPECT_EQ (hit.y, 178.0f);
    EXPECT_EQ (hit.width, 26.0f);
    EXPECT_EQ (hit.height, 26.0f);
    EXPECT_STREQ (vt::chassis::kToggles[0].paramId, "clean");
}

namespace
{
// What assets/generator/geometry.py prints: the numbers the artwork is drawn with.
juce::var generatorGeometry()
{
    // The generator script runs under a fixed interpreter path and prints JSON on stdout. When the
    // process fails to start, a void var comes back, and the test's isObject assertion turns that
    // into a failure.
    juce::ChildProcess python;
    if (! python.start (juce::StringArray { "/usr/bin/python3", VANTREL_GENERATOR_DIR "/geometry.py" }, juce::ChildProcess::wantStdOut))
        return {};
    const auto output = python.readAllProcessOutput();
    // A nonzero exit discards whatever was printed, even if it parses, so a crashing script cannot
    // pass with partial numbers.
    return python.getExitCode() == 0 ? juce::JSON::parse (output) : juce::var();
}

float number (const juce::var& v)
{
    // JSON numbers arrive as doubles. Narrowing to float lets the comparisons against the panel's
    // float tables be exact, and values such as 599.5 survive unchanged.
    return static_cast<float> (static_cast<double> (v));
}

// Checks a generator [x, y, width, height] array against a panel rectangle. The size assertion
// returns from this helper only, so the calling test continues with the next rectangle.
void expectRect (const juce::var& generator, const vt::chassis::Rect& panel, const char* what)
{
    ASSERT_EQ (generator.size(), 4) << what;
    EXPECT_EQ (number (generator[0]), panel.x) << what;
    EXPECT_EQ (number (generator[1]), panel.y) << what;
    EXPECT_EQ (number (generator[2]), panel.width) << what;
    EXPECT_EQ (number (generator[3]), panel.height) << what;
}
} // namespace

// The generator draws wells, shadows, print and scales where the panel places and
// turns the images, with its own copy of the chassis numbers: every one must equal
// the panel's, and its angle laws must give the panel's angles.
TEST (ChassisGeometry, TheArtworkGeneratorUsesThePanelsNumbers)
{
    using namespace vt::chassis;
    const auto g = generatorGeometry();
    ASSERT_TRUE (g.isObject()) << "geometry.py printed no JSON";

    EXPECT_EQ (number (g["size"][0]), kDesignWidth);
    EXPECT_EQ (number (g["size"][1]), kDesignHeight);

    // The counts are asserted before the loops, so indexing kKnobs by the generator's positions
    // cannot run past the table.
    ASSERT_EQ (g["knobs"].size(), static_cast<int> (std::size (kKnobs)));
    for (int i = 0; i < g["knobs"].size(); ++i)
    {
        const auto& knob = g["knobs"][i];
        const auto& spec = kKnobs[i];
        EXPECT_EQ (knob["label"].toString(), spec.label) << i;
        // The generator gives only the family, so the base image name is rebuilt from it and
        // compared, tying the artwork's family to the panel's image.
        EXPECT_EQ ("knob_" + knob["family"].toString() + "_base.png", spec.baseImage) << spec.label;
        EXPECT_EQ (number (knob["cx"]), spec.centreX) << spec.label;
        EXPECT_EQ (number (knob["cy"]), spec.centreY) << spec.label;
        EXPECT_EQ (number (knob["size"]), spec.size) << spec.label;
        EXPECT_EQ (number (knob["spill"]), spec.spillSize) << spec.label;
        EXPECT_EQ (number (knob["nominal"]), spec.nominal) << spec.label;
    }

    ASSERT_EQ (g["ratio_buttons"].size(), static_cast<int> (std::size (kRatioButtons)));
    for (int j = 0; j < g["ratio_buttons"].size(); ++j)
    {
        const auto& button = g["ratio_buttons"][j];
        const auto& spec = kRatioButtons[j];
        EXPECT_EQ (button["label"].toString(), spec.label) << j;
        // Each button's image rectangle combines its own x and y with the image size that all
        // ratio buttons share.
        expectRect (juce::Array<juce::var> { button["x"], button["y"], g["ratio_image"][0], g["ratio_image"][1] }, spec.imageRect,
                    spec.label);
        // The generator's single face size must equal every button's hit-area size.
        EXPECT_EQ (number (g["ratio_face"][0]), spec.hitArea().width);
        EXPECT_EQ (number (g["ratio_face"][1]), spec.hitArea().height);
    }

    expectRect (g["toggle_image"], kToggles[0].imageRect, "toggle image");
    expectRect (g["toggle_switch"], kToggles[0].switchRect, "toggle switch");
    expectRect (g["lamp"], kLampRect, "lamp");
    expectRect (g["meter"], kMeterRect, "meter");
    EXPECT_EQ (number (g["pivot"][0]), kMeterPivotX);
    EXPECT_EQ (number (g["pivot"][1]), kMeterPivotY);

    EXPECT_EQ (number (g["readout_glyph_top"]), kReadoutGlyphTop);
    EXPECT_EQ (number (g["readout_caption_top"]), kReadoutCaptionTop);
    EXPECT_EQ (number (g["readout_pitch"]), kReadoutPitch);
    EXPECT_EQ (number (g["glyph_cell"][0]), kGlyphCellWidth);
    EXPECT_EQ (number (g["glyph_cell"][1]), kGlyphCellHeight);
    EXPECT_EQ (g["glyph_chars"].toString(), kGlyphOrder);

    // Each caption is drawn centred on the readout: at the centre less half its width.
    ASSERT_EQ (g["captions"].size(), static_cast<int> (std::size (vt::kReadoutCaptions)));
    for (int c = 0; c < g["captions"].size(); ++c)
    {
        const auto& caption = g["captions"][c];
        const auto& spec = vt::kReadoutCaptions[c];
        EXPECT_EQ (caption["file"].toString(), spec.image) << c;
        EXPECT_EQ (caption["text"].toString(), spec.key) << c;
        EXPECT_EQ (kReadoutCentreX - number (caption["width"]) / 2.0f, spec.x) << spec.key;
    }

    // Each sample pairs an input with the generator's angle in degrees, and the panel's law must
    // agree within 0.001 degrees. The size check keeps an empty list from passing without testing
    // anything.
    ASSERT_GT (g["knob_angles"].size(), 0);
    for (const auto& sample : *g["knob_angles"].getArray())
        EXPECT_NEAR (vt::pointerAngleDegrees (number (sample[0])), number (sample[1]), 1.0e-3f) << "knob at " << number (sample[0]);
    ASSERT_GT (g["needle_angles"].size(), 0);
    for (const auto& sample : *g["needle_angles"].getArray())
        EXPECT_NEAR (vt::needleAngleDegrees (number (sample[0])), number (sample[1]), 1.0e-3f)
            << "needle at " << number (sample[0]) << " dB";
}
