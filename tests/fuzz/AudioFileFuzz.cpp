// The renderer's input reading with arbitrary bytes: the type judged from the
// content, the header checked against the data, every sample read in the
// renderer's block size. No crash, no hang, no sanitizer report.

#include "FuzzEnvironment.h"

#include "tools/render/AudioInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size); // libFuzzer's entry point

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzzing::initialiseJuce();

    if (size > (1u << 20))
        return -1;

    vrender::readAudioFromMemory (data, size);
    return 0;
}
