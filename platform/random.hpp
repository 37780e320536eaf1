// Random bytes from the operating system (CoCreateGuid on Windows), for encryption salts.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

void random_bytes(std::span<std::uint8_t> out);

}  // namespace platform
