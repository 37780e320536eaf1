// TCFile, TCFileStorage and TCFileStream: the library's object layer over the platform's structured
// storage, and ECFileError with its fixed messages.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"
#include "platform/storage.hpp"

namespace xls {

class TEasyStream;

// The codes of ECFileError.
inline constexpr std::uint8_t kCFileCannotCreateFile = 0;
inline constexpr std::uint8_t kCFileCannotCreateStream = 1;
inline constexpr std::uint8_t kCFileCannotCreateStorage = 2;
inline constexpr std::uint8_t kCFileCannotOpenFile = 3;
inline constexpr std::uint8_t kCFileCannotOpenStream = 4;
inline constexpr std::uint8_t kCFileCannotOpenStorage = 5;
inline constexpr std::uint8_t kCFileCannotSeek = 6;
inline constexpr std::uint8_t kCFileCannotCommit = 7;

// The message of each code, at its code's place.
inline constexpr std::array<std::string_view, 8> kCFileMessages = {
    "Can not create a file",       "Can not create a stream",
    "Can not create a storage",    "Can not open a file (probably it is already opened or does not exist)",
    "Can not open a stream",       "Can not open a storage",
    "Can not set stream position", "Can not commit a storage",
};
static_assert(kCFileMessages.size() == kCFileCannotCommit + 1u);

// The fixed message is the exception's text; where the platform said what went wrong, its exception is
// nested in this one (std::throw_with_nested), and message_with_causes gives both.
class ECFileError : public std::runtime_error {
public:
    explicit ECFileError(std::uint8_t code);
    std::uint8_t Code() const { return code_; }
    static std::string_view MessageOf(std::uint8_t code);

private:
    std::uint8_t code_;
};

class TCFileItem {
public:
    explicit TCFileItem(std::string name) : name_(std::move(name)) {}
    virtual ~TCFileItem() = default;
    const std::string& Name() const { return name_; }  // byte string in the process code page

private:
    std::string name_;
};

class TCFileStream : public TCFileItem {
public:
    TCFileStream(std::string name, std::unique_ptr<platform::StorageStream> stream);

    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count);
    std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count);
    // origin 0 begin, 1 current, 2 end; returns the new position (or the old one when it failed).
    std::uint32_t Seek(std::int32_t offset, int origin);
    std::uint32_t GetSize();
    std::uint32_t GetPosition();
    void SeekTo(std::uint32_t position);  // ECFileError 6 when the position is not reached

    bool WriteByte(std::uint8_t value);
    bool WriteWord(std::uint16_t value);
    bool WriteDWord(std::uint32_t value);
    bool WriteBytes(const std::uint8_t* buffer, std::uint32_t count);  // false for an absent buffer
    bool ReadWord(std::uint16_t& value);
    bool ReadBytes(std::uint8_t* buffer, std::uint32_t count);  // true when at least one byte was read
    // What the platform raised when a transfer last failed (a count of 0 says only that it failed), for
    // the caller to carry as the cause of its own error; empty when none failed.
    std::exception_ptr LastFailure() const { return last_failure_; }

private:
    std::unique_ptr<platform::StorageStream> stream_;
    std::exception_ptr last_failure_;
};

class TCFileStorage : public TCFileItem {
public:
    TCFileStorage(std::string name, std::unique_ptr<platform::Storage> storage);

    // Frees the children and loads the whole tree below this storage.
    void LoadTree();
    TCFileStream& CreateStream(std::string_view name);  // ECFileError 1
    // The first child stream whose name equals name when both are lower-cased; nullptr when none.
    TCFileStream* FindStream(std::string_view name) const;
    std::size_t Count() const { return children_.size(); }
    TCFileItem& Item(std::size_t index) const { return *children_.at(index); }
    platform::Storage& PlatformStorage() { return *storage_; }

private:
    std::unique_ptr<platform::Storage> storage_;
    std::vector<std::unique_ptr<TCFileItem>> children_;
};

class TCFile {
public:
    // kCreate writes into the named file as the document is made. kReplace makes the document on a
    // temporary file beside the named one, which takes that file's place only on Commit or CommitAsNew:
    // a TCFile dropped before (a failed save, an exception) leaves the named file as it was, and no
    // partial file beside it.
    enum Mode : int { kCreate = 0, kOpen = 1, kCreateInMemory = 2, kReplace = 3 };

    TCFile(int mode, std::u16string_view file_name);                             // ECFileError 0 or 3
    static std::unique_ptr<TCFile> CreateFromStream(const TEasyStream& stream);  // ECFileError 0
    ~TCFile();

    TCFileStorage& Root() { return *root_; }
    const std::u16string& FileName() const { return file_name_; }
    // Writes what the document holds to its file or byte array (ECFileError 7 when that fails).
    void Flush();
    // kReplace: writes the document out, releases it (Root is gone after this) and puts it in place of
    // the named file, flushed to the disk (ECFileError 7 when any of that fails).
    void Commit();
    // kReplace: the same, but under name (in the folder of the named file) and only when no file has
    // that name; false, with the document kept for another try, when one has.
    bool CommitAsNew(std::u16string_view name);
    // The bytes of a memory-backed document (after Flush); empty for a file.
    std::vector<std::uint8_t> MemoryBytes() const;

private:
    TCFile() = default;
    void complete();
    std::u16string file_name_;
    std::shared_ptr<platform::LockBytes> lock_bytes_;
    std::unique_ptr<platform::ReplacementFile> replacement_;  // declared before root_: outlives it
    std::unique_ptr<TCFileStorage> root_;
};

}  // namespace xls
