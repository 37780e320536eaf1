// Structured storage: compound documents ([MS-CFB]) on files and in memory, kept close to what ole32
// offers (StgCreateDocfile, StgOpenStorage, ILockBytes, IStorage, IStream) so that the Windows backend
// is a thin layer over ole32 and the posix backend carries its own implementation. Failures raise
// StorageError with a message that names what was expected, what was found and where.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace platform {

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };
enum class ElementType { Storage = 1, Stream = 2 };

struct StorageElement {
    std::u16string name;
    ElementType type = ElementType::Stream;
    std::uint64_t size = 0;
};

// A stream of a document (IStream). Streams keep their document alive: the document is written out and
// closed when its last storage and stream are destroyed.
class StorageStream {
public:
    virtual ~StorageStream() = default;
    // Reads up to buffer.size() bytes at the position and returns how many were read (0 at the end).
    virtual std::uint32_t read(std::span<std::uint8_t> buffer) = 0;
    // Writes at the position, growing the stream as needed; returns the bytes written. Raises
    // StorageError on a stream of a read-only document.
    virtual std::uint32_t write(std::span<const std::uint8_t> buffer) = 0;
    // Moves the position; returns the new position, or nothing when it cannot be reached (before 0).
    virtual std::optional<std::uint64_t> seek(std::int64_t offset, SeekOrigin origin) = 0;
};

// A storage of a document (IStorage).
class Storage {
public:
    virtual ~Storage() = default;
    // The direct children, in the order of the document's directory (EnumElements).
    virtual std::vector<StorageElement> elements() = 0;
    virtual std::unique_ptr<Storage> open_storage(std::u16string_view name) = 0;
    virtual std::unique_ptr<StorageStream> open_stream(std::u16string_view name) = 0;
    // Creates an empty stream; an existing element of that name makes it fail.
    virtual std::unique_ptr<StorageStream> create_stream(std::u16string_view name) = 0;
    // Writes everything changed so far to the file or the byte array (IStorage::Commit in direct mode).
    virtual void commit() = 0;
};

// A growable byte array in memory that a document can live on (ILockBytes on a global memory block).
class LockBytes {
public:
    virtual ~LockBytes() = default;
    virtual std::uint32_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
    virtual void write_at(std::uint64_t offset, std::span<const std::uint8_t> buffer) = 0;
    virtual std::uint64_t size() = 0;
    virtual void flush() = 0;
};

// StgCreateDocfile with STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE: replaces an existing file;
// fails when the file is held open by another document of this or another process.
std::unique_ptr<Storage> create_docfile(std::u16string_view path);
// The same on the temporary file of a replacement: the document takes the target's place when the
// replacement is committed, after the document and all its storages and streams are released.
std::unique_ptr<Storage> create_docfile(ReplacementFile& file);
// StgOpenStorage with STGM_SHARE_DENY_WRITE, read-only: other readers may open the file at the same
// time, writers may not. Fails on a missing, damaged or written file and on anything but a regular file.
std::unique_ptr<Storage> open_docfile(std::u16string_view path);

std::shared_ptr<LockBytes> create_lock_bytes();
std::unique_ptr<Storage> create_docfile_on(std::shared_ptr<LockBytes> bytes);
std::unique_ptr<Storage> open_docfile_on(std::shared_ptr<LockBytes> bytes);

}  // namespace platform
