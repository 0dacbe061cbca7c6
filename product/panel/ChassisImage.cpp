#include "product/panel/ChassisImage.h"

#include "product/panel/PngDecoder.h"

#include "VantrelPanelImages.h"

namespace vt
{

juce::String chassisResourceName (const char* file, bool hiRes)
{
    return (juce::String (hiRes ? "vt2x_" : "vt1x_") + juce::String (file)).replaceCharacter ('.', '_').replaceCharacter ('-', '_');
}

const void* chassisResource (const juce::String& resourceName, int& sizeInBytes)
{
    sizeInBytes = 0;

    // The generated lookup compares name hashes only; insist on the exact name.
    for (int i = 0; i < VantrelPanelImages::namedResourceListSize; ++i)
        if (resourceName == VantrelPanelImages::namedResourceList[i])
            return VantrelPanelImages::getNamedResource (VantrelPanelImages::namedResourceList[i], sizeInBytes);

    return nullptr;
}

juce::StringArray chassisImageFiles()
{
    // The embedded copies are named after the files with the density prefix.
    juce::StringArray files;
    for (int i = 0; i < VantrelPanelImages::namedResourceListSize; ++i)
    {
        const juce::String original (VantrelPanelImages::originalFilenames[i]);
        if (original.startsWith ("vt1x_"))
            files.add (original.substring (5));
    }
    return files;
}

namespace
{
    // The embedded PNG bytes of `file`, or nullptr when there is nothing to decode.
    const void* chassisData (const char* file, bool hiRes, int& size)
    {
        const void* data = chassisResource (chassisResourceName (file, hiRes), size);
        return data != nullptr && size > 4 ? data : nullptr;
    }
} // namespace

juce::Image chassisImage (const char* file, bool hiRes)
{
    int size = 0;
    const void* data = chassisData (file, hiRes, size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

juce::Image decodeChassisImage (const char* file, bool hiRes)
{
    int size = 0;
    const void* data = chassisData (file, hiRes, size);
    return data != nullptr ? decodePng (data, static_cast<size_t> (size)) : juce::Image();
}

} // namespace vt
