#pragma once

// The decoded panel images of the whole process: one set per density, shared by
// every panel of every instance. Each compressor instance holds the store, so
// closing an editor and opening it again (or opening another instance's) decodes
// nothing; when the last instance and the last panel have gone, the images go
// with the store. Unlike the toolkit's image cache, nothing drops them on a
// timer while an instance might show them.

#include "product/panel/PanelImages.h"

#include <memory>
#include <mutex>

namespace vt
{

class PanelImageStore
{
public:
    /** The process's store: the one that exists, or a new, empty one when
        nothing holds a store. Any thread. */
    static std::shared_ptr<PanelImageStore> acquire();

    /** The set of one density, decoded the first time it is asked for; every
        caller gets the same set. Any thread: a caller that asks while the set is
        being decoded waits for that decoding rather than decoding it again.
        `meanwhile`, if given, runs once on the calling thread before this returns:
        while the set is decoded when this call decodes it (a panel prepares its
        layer there), else right away. */
    std::shared_ptr<const PanelImages> images (bool hiRes, const std::function<void()>& meanwhile = {});

    /** How many sets this process has decoded so far (tests and benchmarks). */
    static int decodedSets() noexcept;

private:
    struct Density
    {
        std::mutex lock;
        std::shared_ptr<const PanelImages> set;
    };

    Density densities[2]; // 1x, 2x
};

} // namespace vt
