// setStateInformation with arbitrary bytes, as a host might hand over a damaged
// or foreign project: no crash, no hang, no sanitizer report, and a refused blob
// leaves the parameters, the program and the editor size as they were.

#include "StateFixture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size); // libFuzzer's entry point

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto* fixture = new fuzzing::StateFixture();

    if (size > (1u << 20))
        return -1;

    fixture->restoreAndCheck (data, static_cast<int> (size));
    return 0;
}
