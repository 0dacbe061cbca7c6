#pragma once

// Looking up what a host offers in the feature list it hands to the plug-in and its UI.

#include <lv2/core/lv2.h>

#include <cstring>

namespace vantrel::lv2
{

/** The host's feature with this URI, or null when it offers none. */
inline const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri) noexcept
{
    if (features != nullptr)
        for (auto feature = features; *feature != nullptr; ++feature)
            if (std::strcmp ((*feature)->URI, uri) == 0)
                return *feature;
    return nullptr;
}

/** The data of the host's feature with this URI, or a null Data when it offers none. */
template <typename Data>
Data featureData (const LV2_Feature* const* features, const char* uri) noexcept
{
    const auto* feature = findFeature (features, uri);
    return feature != nullptr ? static_cast<Data> (feature->data) : Data {};
}

} // namespace vantrel::lv2
