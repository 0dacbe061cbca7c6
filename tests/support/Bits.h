#pragma once

// The bit pattern of a floating-point value, for comparisons that must be exact
// (a float that merely compares equal can still differ: -0.0 and 0.0).

#include <cstdint>
#include <cstring>

namespace testing_support
{

inline std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

inline std::uint64_t bitsOf (double value)
{
    std::uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

} // namespace testing_support
