#pragma once

// PNG bytes to an image, pixel for pixel what the toolkit's decoder gives, in
// less time: rows are decoded straight into the image, in its byte order, and
// the zlib checksum is not checked (the panel's PNGs are compiled into the
// plug-in, not read from disk). The 2x background alone is most of an editor's
// first opening, so this is where that time goes.

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace vt
{

/** 8-bit RGBA and RGB PNGs, not interlaced, are decoded here; any other PNG, or
    data that is not a PNG, goes to the toolkit's decoder. A null image when
    nothing can be decoded. Safe to call from several threads at once. */
juce::Image decodePng (const void* data, std::size_t size);

} // namespace vt
