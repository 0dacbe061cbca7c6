#pragma once

// The fixed names and bytes of a saved state, for everything that reads or writes
// one: the binary wrapping begins with a 4-byte magic, and the XML document inside
// has a root element holding the product-neutral attributes and the parameters.

#include <juce_core/juce_core.h>

namespace zep
{

/** The first four bytes of a state blob. */
inline constexpr char kStateMagic[] = "VC2!";
inline constexpr size_t kStateMagicSize = sizeof (kStateMagic) - 1;

/** The same four bytes read as a little-endian number, as the framework's XML
    wrapping writes them. */
inline constexpr juce::uint32 kStateMagicNumber = static_cast<juce::uint32> (kStateMagic[0])
    | static_cast<juce::uint32> (kStateMagic[1]) << 8 | static_cast<juce::uint32> (kStateMagic[2]) << 16
    | static_cast<juce::uint32> (kStateMagic[3]) << 24;
static_assert (kStateMagicNumber == 0x21324356, "the framework's XML wrapping writes this magic");

/** The state document's root element. */
inline constexpr const char* kStateRootTag = "ZEPSTATE";

/** The element that holds the parameters, inside the root or on its own. */
inline constexpr const char* kParametersTag = "PARAMETERS";

/** One parameter: its "id" and its "value". */
inline constexpr const char* kParameterTag = "PARAM";

} // namespace zep
