// TCFile: a compound document on a file or in memory, opened or created through the platform's
// structured storage, and ECFileError with its fixed messages.
#include "xls/storage/cfile.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>
#include <string>

#include "xls/basics/easy_stream.hpp"

namespace xls {
namespace {

// The name buffer holds 260 UTF-16 characters with the terminating zero (MAX_PATH); a longer name is
// refused rather than cut, which would open or replace another file.
constexpr std::size_t kMaxFileName = 259;
// CreateFromStream copies in pieces of this size.
constexpr std::size_t kCopyPiece = 100000;

}  // namespace

ECFileError::ECFileError(std::uint8_t code) : std::runtime_error(std::string(MessageOf(code))), code_(code) {}

std::string_view ECFileError::MessageOf(std::uint8_t code) {
    return code < kCFileMessages.size() ? kCFileMessages[code] : std::string_view();
}

TCFile::TCFile(int mode, std::u16string_view file_name) : file_name_(file_name) {
    const std::uint8_t failure = mode == kOpen ? kCFileCannotOpenFile : kCFileCannotCreateFile;
    if (file_name.size() > kMaxFileName) {
        // The cause says why, as the system's reason does for the other failures.
        try {
            throw std::length_error("the path has " + std::to_string(file_name.size()) +
                                    " characters; a path has at most " + std::to_string(kMaxFileName));
        } catch (const std::length_error&) {
            std::throw_with_nested(ECFileError(failure));
        }
    }
    std::unique_ptr<platform::Storage> storage;
    try {
        switch (mode) {
            case kCreate:
                storage = platform::create_docfile(file_name);
                break;
            case kOpen:
                storage = platform::open_docfile(file_name);
                break;
            case kCreateInMemory:
                lock_bytes_ = platform::create_lock_bytes();
                storage = platform::create_docfile_on(lock_bytes_);
                break;
            case kReplace:
                replacement_ = std::make_unique<platform::ReplacementFile>(file_name);
                storage = platform::create_docfile(*replacement_);
                break;
            default:
                throw ECFileError(failure);
        }
    } catch (const platform::StorageError&) {
        std::throw_with_nested(ECFileError(failure));
    } catch (const platform::FileError&) {
        std::throw_with_nested(ECFileError(failure));
    }
    root_ = std::make_unique<TCFileStorage>("Root Entry", std::move(storage));
    if (mode == kOpen) root_->LoadTree();
}

std::unique_ptr<TCFile> TCFile::CreateFromStream(const TEasyStream& stream) {
    // The file starts as an empty document in memory and then takes the copied bytes in its place.
    auto file = std::make_unique<TCFile>(kCreateInMemory, std::u16string_view());
    file->root_.reset();
    file->lock_bytes_ = platform::create_lock_bytes();
    try {
        const std::span<const std::uint8_t> bytes = stream.Bytes();
        for (std::size_t offset = 0; offset < bytes.size(); offset += kCopyPiece)
            file->lock_bytes_->write_at(offset,
                                        bytes.subspan(offset, std::min(kCopyPiece, bytes.size() - offset)));
        file->lock_bytes_->flush();
        file->root_ =
            std::make_unique<TCFileStorage>("Root Entry", platform::open_docfile_on(file->lock_bytes_));
        file->root_->LoadTree();
    } catch (const platform::StorageError&) {
        std::throw_with_nested(ECFileError(kCFileCannotCreateFile));
    } catch (const ECFileError&) {
        std::throw_with_nested(ECFileError(kCFileCannotCreateFile));
    }
    return file;
}

// Releasing the root storage releases every stream and storage below it; the platform writes the
// document out when the last of them goes, and never raises from there.
TCFile::~TCFile() = default;

void TCFile::Flush() {
    try {
        root_->PlatformStorage().commit();
    } catch (const platform::StorageError&) {
        std::throw_with_nested(ECFileError(kCFileCannotCommit));
    }
}

// The document is written out and every platform object of it released before the file moves: ole32
// holds the file open until then.
void TCFile::complete() {
    if (!replacement_) throw ECFileError(kCFileCannotCommit);
    if (root_) {
        Flush();
        root_.reset();
    }
}

void TCFile::Commit() {
    complete();
    try {
        replacement_->commit();
    } catch (const platform::FileError&) {
        std::throw_with_nested(ECFileError(kCFileCannotCommit));
    }
}

bool TCFile::CommitAsNew(std::u16string_view name) {
    complete();
    try {
        return replacement_->commit_as_new(name);
    } catch (const platform::FileError&) {
        std::throw_with_nested(ECFileError(kCFileCannotCommit));
    }
}

std::vector<std::uint8_t> TCFile::MemoryBytes() const {
    if (!lock_bytes_) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(lock_bytes_->size()));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::uint32_t n = lock_bytes_->read_at(done, std::span(bytes).subspan(done));
        if (n == 0) break;
        done += n;
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace xls
