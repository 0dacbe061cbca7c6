// The LV2 instance's block callback neither allocates nor locks: not while the host
// moves every control port every block, switches the bypass, or hands over blocks
// longer than it announced.

#include "CallCounter.h"

#include "plugin/lv2/Lv2Instance.h"

#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace
{
TEST (RealtimeSafety, Lv2BlocksNeitherAllocateNorLock)
{
    std::map<std::string, LV2_URID> ids;
    // Hands out URIDs from 1 upward: size() + 1 is computed before emplace, so the first URI gets
    // 1. A URI seen before keeps its number because emplace returns the existing entry.
    LV2_URID_Map map { &ids, [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                          auto& known = *static_cast<std::map<std::string, LV2_URID>*> (handle);
                          return known.emplace (uri, static_cast<LV2_URID> (known.size() + 1)).first->second;
                      } };
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    // The feature list ends with a null pointer.
    const LV2_Feature* features[] = { &mapFeature, nullptr };

    auto instance = vantrel::lv2::Instance::create (48000.0, features);
    ASSERT_NE (instance, nullptr);

    const auto& ports = instance->getPorts();
    // Ports are connected by pointer into these vectors, so neither may be resized after connect.
    std::vector<float> values (ports.size(), 0.0f);
    std::vector<std::vector<float>> audio (ports.size());
    for (const auto& port : ports)
    {
        values[port.index] = port.defaultValue;
        if (port.kind == vantrel::lv2::PortKind::audioInput || port.kind == vantrel::lv2::PortKind::audioOutput)
        {
            // 10000 frames covers the longest block run below.
            audio[port.index].assign (10000, 0.1f);
            instance->connect (port.index, audio[port.index].data());
        }
        else
        {
            instance->connect (port.index, &values[port.index]);
        }
    }
    instance->activate();

    std::mt19937 random (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int block = 0; block < 300; ++block)
    {
        for (const auto& port : ports)
            if (port.kind == vantrel::lv2::PortKind::parameter || port.kind == vantrel::lv2::PortKind::enabled)
                values[port.index] = port.minimum + unit (random) * (port.maximum - port.minimum);

        // Longer than the 4096 frames prepared without a block-length option, now and then.
        const auto frames = static_cast<uint32_t> (block % 25 == 0 ? 10000 : 1 + block * 37 % 1024);
        // The scope opens after the port writes, so only run() is counted.
        realtime::CountingScope scope;
        instance->run (frames);
        const auto counts = scope.counts();
        ASSERT_EQ (counts.allocations, 0) << "block " << block << " of " << frames;
        ASSERT_EQ (counts.locks, 0) << "block " << block << " of " << frames;
    }
}
} // namespace
