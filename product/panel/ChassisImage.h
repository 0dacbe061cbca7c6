#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vt
{

/** The resource name of a panel image: "vt1x_" or "vt2x_" followed by the file
    name with every "." and "-" replaced by "_". */
juce::String chassisResourceName (const char* file, bool hiRes);

/** The bytes of a named resource, or nullptr (and size 0) for an unknown name. */
const void* chassisResource (const juce::String& resourceName, int& sizeInBytes);

/** The file names of the embedded panel images (each at 1x and 2x), in the order
    of assets/panel-images.txt. */
juce::StringArray chassisImageFiles();

/** The decoded panel image of `file` at 2x (hiRes) or 1x, served from the image
    cache; a null image when no such resource exists or it cannot be decoded. */
juce::Image chassisImage (const char* file, bool hiRes);

/** The same image decoded afresh and owned by the caller alone: nothing keeps
    it once the caller lets go. Safe to call from several threads at once. */
juce::Image decodeChassisImage (const char* file, bool hiRes);

} // namespace vt
