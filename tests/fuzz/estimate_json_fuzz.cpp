// Fuzz target of the simulated host's estimate reader (docs/estimate-json.md): the input is an estimate
// file's text. A refused estimate raises; nothing else.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "host/estimate_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        host::ParseEstimate(text, "fuzz.json", "");
    } catch (const std::exception&) {
        // A refused estimate.
    }
    return 0;
}
