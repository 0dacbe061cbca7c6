#pragma once

#include <iterator>

namespace client
{

/** The product's parameter IDs, in declaration order: also the order of the
    values in the parameter view and of the pairs in every preset. */
namespace ParamID
{
    inline constexpr const char* input = "fetInput";
    inline constexpr const char* output = "fetOutput";
    inline constexpr const char* attack = "attack";
    inline constexpr const char* release = "release";
    inline constexpr const char* ratio = "ratio";
    inline constexpr const char* mix = "mix";
    inline constexpr const char* clean = "clean";
} // namespace ParamID

/** View indices of the product's parameters. */
enum ParamIndex
{
    kInput = 0,
    kOutput,
    kAttack,
    kRelease,
    kRatio,
    kMix,
    kClean,
    kNumParams
};

/** The ratio choices in order: the ratio parameter's choice texts and the labels of
    the panel's ratio buttons. The last, "ALL", is every ratio button in at once. */
inline constexpr const char* kRatioLabels[] = { "4", "8", "12", "20", "ALL" };
inline constexpr int kNumRatios = static_cast<int> (std::size (kRatioLabels));
inline constexpr int kRatioAll = kNumRatios - 1;

} // namespace client
