// RC4: key scheduling over a 256-byte permutation, then one output byte per step.
#include "xls/biff/rc4.hpp"

#include <utility>

namespace xls {

// Starts from the identity permutation; the key repeats over the 256 steps, so a 16-byte key uses
// byte n mod 16; the early return for an empty key also avoids a division by zero.
Rc4::Rc4(std::span<const std::uint8_t> key) {
    for (std::size_t n = 0; n < state_.size(); ++n) state_[n] = static_cast<std::uint8_t>(n);
    if (key.empty()) return;
    std::uint8_t j = 0;
    for (std::size_t n = 0; n < state_.size(); ++n) {
        j = static_cast<std::uint8_t>(j + state_[n] + key[n % key.size()]);
        std::swap(state_[n], state_[j]);
    }
}

// i_ and j_ wrap at 256 through the uint8_t casts; the first output byte uses i = 1.
std::uint8_t Rc4::next() {
    i_ = static_cast<std::uint8_t>(i_ + 1);
    j_ = static_cast<std::uint8_t>(j_ + state_[i_]);
    std::swap(state_[i_], state_[j_]);
    return state_[static_cast<std::uint8_t>(state_[i_] + state_[j_])];
}

void Rc4::apply(std::span<std::uint8_t> bytes) {
    for (std::uint8_t& b : bytes) b ^= next();
}

void Rc4::apply(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    for (std::size_t n = 0; n < in.size(); ++n) out[n] = in[n] ^ next();
}

// Discards count key-stream bytes, so later output lines up with a later position in the stream.
void Rc4::skip(std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) next();
}

}  // namespace xls
