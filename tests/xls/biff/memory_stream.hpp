// A compound-document stream held in a byte vector, for feeding TBIFFStream exactly the bytes a test
// wants, with short reads and failing writes on demand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/storage.hpp"
#include "xls/storage/cfile.hpp"

namespace xls::test {

// Stands in for a platform storage stream, with its bytes, position and limits kept in a shared
// State, so a test holding the same State can inspect what was written or change the limits
// between calls.
class MemoryStream : public platform::StorageStream {
public:
    struct State {
        std::vector<std::uint8_t> bytes;
        std::uint64_t position = 0;
        std::uint32_t max_read = 0xFFFFFFFF;  // bytes one read returns at most
        std::uint64_t write_limit = ~0ull;    // writes stop at this stream size
    };

    explicit MemoryStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::uint32_t read(std::span<std::uint8_t> buffer) override {
        State& s = *state_;
        if (s.position >= s.bytes.size()) return 0;
        // Takes the smallest of the request, the bytes left and max_read. With 10 bytes, position
        // 4, an 8-byte buffer and max_read 3, one read returns 3 and moves the position to 7.
        const std::size_t n = std::min<std::size_t>(
            {buffer.size(), s.bytes.size() - static_cast<std::size_t>(s.position), s.max_read});
        std::copy_n(s.bytes.begin() + static_cast<std::ptrdiff_t>(s.position), n, buffer.begin());
        s.position += n;
        return static_cast<std::uint32_t>(n);
    }

    std::uint32_t write(std::span<const std::uint8_t> buffer) override {
        State& s = *state_;
        // Room is zero at or past write_limit, so writes there report 0 bytes. With limit 100,
        // position 96 and 10 bytes offered, 4 are written and 4 returned.
        const std::size_t room =
            s.position >= s.write_limit ? 0 : static_cast<std::size_t>(s.write_limit - s.position);
        const std::size_t n = std::min(buffer.size(), room);
        const std::size_t end = static_cast<std::size_t>(s.position) + n;
        // A write after a seek past the end grows the vector, and resize fills the gap with zeros.
        if (s.bytes.size() < end) s.bytes.resize(end);
        std::copy_n(buffer.begin(), n, s.bytes.begin() + static_cast<std::ptrdiff_t>(s.position));
        s.position = end;
        return static_cast<std::uint32_t>(n);
    }

    std::optional<std::uint64_t> seek(std::int64_t offset, platform::SeekOrigin origin) override {
        State& s = *state_;
        std::int64_t base = 0;
        if (origin == platform::SeekOrigin::Current) base = static_cast<std::int64_t>(s.position);
        if (origin == platform::SeekOrigin::End) base = static_cast<std::int64_t>(s.bytes.size());
        // A target before byte 0 returns nullopt and leaves the position unchanged. Targets past
        // the end are allowed, and any origin other than Current or End counts from 0.
        if (base + offset < 0) return std::nullopt;
        s.position = static_cast<std::uint64_t>(base + offset);
        return s.position;
    }

private:
    std::shared_ptr<State> state_;
};

// A TCFileStream named "Workbook" over state.
inline std::unique_ptr<TCFileStream> workbook_stream(std::shared_ptr<MemoryStream::State> state) {
    return std::make_unique<TCFileStream>("Workbook", std::make_unique<MemoryStream>(std::move(state)));
}

}  // namespace xls::test
