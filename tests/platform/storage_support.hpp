// Helpers of the structured-storage tests: temporary documents, fixtures, recognisable bytes.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/code_page.hpp"
#include "platform/storage.hpp"

namespace storage_test {

// The bytes make_fixtures.py writes for a stream: they show where they came from when a reader mixes
// streams or sectors up.
inline std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed) {
    // Each byte mixes its index, the seed and the index's 256-byte block, so equal offsets of two
    // streams differ and each 256-byte block is shifted by one from the one before. With seed 0,
    // byte 0 is 0, and byte 256 is (1792 + 1) & 0xFF = 1 where a plain i * 7 would give 0.
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>((i * 7 + seed * 31 + (i >> 8)) & 0xFF);
    return out;
}

inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // This reads the whole file unchanged in binary mode. A file that cannot be opened yields no
    // characters, so the result is then empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> fixture(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(KS6_TEST_DATA) / "storage" / name;
    auto bytes = file_bytes(path);
    // EXPECT and not ASSERT, so the test records the missing file and goes on with the empty
    // vector.
    EXPECT_FALSE(bytes.empty()) << "missing fixture " << path;
    return bytes;
}

// This is the fixture's location as UTF-16, for the storage calls that take paths in that form.
inline std::u16string fixture_path(const std::string& name) {
    return platform::utf8_to_utf16((std::filesystem::path(KS6_TEST_DATA) / "storage" / name).string());
}

// A folder of its own for each test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // A random number keeps folders of concurrent test processes apart, and the shared counter
        // keeps folders of one process apart.
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("ks6_storage_" + std::to_string(std::random_device{}()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        // The error_code overload of remove_all keeps the destructor from throwing when the folder
        // cannot be removed.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path native(const std::string& name) const { return path_ / name; }
    // This is the same location as native(name), converted from the narrow path string to UTF-16.
    std::u16string path(const std::string& name) const {
        return platform::utf8_to_utf16(native(name).string());
    }

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> read_all(platform::StorageStream& stream) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> buffer(70000);
    // Reading stops at the first call that returns 0. Each pass appends only the n bytes the call
    // reported, not the whole buffer.
    for (std::uint32_t n; (n = stream.read(buffer)) > 0;)
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    return out;
}

inline std::shared_ptr<platform::LockBytes> lock_bytes_of(const std::vector<std::uint8_t>& bytes) {
    // The bytes are written at offset 0 of a new in-memory LockBytes, so its size is the vector's
    // size.
    auto lock_bytes = platform::create_lock_bytes();
    lock_bytes->write_at(0, bytes);
    return lock_bytes;
}

inline std::vector<std::uint8_t> bytes_of(platform::LockBytes& lock_bytes) {
    // The vector is sized from the LockBytes' current size before reading from offset 0, so it
    // gets every byte.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(lock_bytes.size()));
    lock_bytes.read_at(0, out);
    return out;
}

// The message of the StorageError that f raises; fails the test when it raises none.
template <typename F>
std::string storage_error_of(F&& f) {
    try {
        // Exceptions other than StorageError are not caught here and reach the test unchanged.
        f();
    } catch (const platform::StorageError& e) {
        return e.what();
    }
    // This is reached only when f returned normally. The empty message then goes back to the
    // caller alongside the recorded failure.
    ADD_FAILURE() << "no StorageError raised";
    return {};
}

}  // namespace storage_test
