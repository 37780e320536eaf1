// Random bytes on Windows: the random part of new GUIDs (CoCreateGuid), as the encryption salt was
// always made.
#include <objbase.h>

#include <cstdint>
#include <stdexcept>

#include "platform/random.hpp"
#include "platform/win32/win32_support.hpp"

namespace platform {

// Each GUID yields 16 bytes, and the last one is cut to what is left: 20 bytes take one whole GUID
// and the first 4 bytes of a second.
void random_bytes(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        GUID guid{};
        const HRESULT result = CoCreateGuid(&guid);
        if (FAILED(result))
            throw std::runtime_error("could not read random bytes from CoCreateGuid: " +
                                     win32::system_message(result));
        std::uint8_t bytes[16];
        // The GUID's fields are laid out low byte first, field by field, so the byte order does
        // not depend on how the host stores integers; Data4 is already bytes.
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(guid.Data1 >> (8 * i));
        bytes[4] = static_cast<std::uint8_t>(guid.Data2);
        bytes[5] = static_cast<std::uint8_t>(guid.Data2 >> 8);
        bytes[6] = static_cast<std::uint8_t>(guid.Data3);
        bytes[7] = static_cast<std::uint8_t>(guid.Data3 >> 8);
        for (int i = 0; i < 8; ++i) bytes[8 + i] = guid.Data4[i];
        for (std::size_t i = 0; i < 16 && done < out.size(); ++i) out[done++] = bytes[i];
    }
}

}  // namespace platform
