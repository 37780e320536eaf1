// Structured storage on posix: documents of our own compound-document implementation (cfb/) on files,
// held with flock (exclusively to write, shared to read), and on byte arrays in memory. Stream bytes reach
// the store as they are written; the rest of the document is written on commit and when its last storage or
// stream is released.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include "platform/code_page.hpp"
#include "platform/files.hpp"
#include "platform/posix/cfb/document.hpp"
#include "platform/storage.hpp"

namespace platform {
namespace {

std::string system_message(int error) {
    return std::system_category().message(error);
}

// A native path (UTF-8) as messages name it: in the ANSI code page, as every text of the system is.
std::string quote(const std::string& native) {
    return "\"" + from_utf16(ansi_code_page(), utf8_to_utf16(native)) + "\"";
}

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    // Closing the descriptor also drops its flock.
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// A file as the store of a document: read and written at offsets, held by its descriptor and lock.
class FileStore : public cfb::ByteStore {
public:
    // label: the file as messages name it.
    FileStore(std::unique_ptr<FileHandle> file, std::string label, bool regular)
        : file_(std::move(file)), label_(std::move(label)), regular_(regular) {}

    std::uint64_t size() override {
        struct stat info {};
        if (::fstat(file_->get(), &info) != 0)
            throw StorageError("reading the size of " + label_ + " failed: " + system_message(errno));
        return static_cast<std::uint64_t>(info.st_size);
    }

    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        for (;;) {
            const ssize_t n = ::pread(file_->get(), out.data(), out.size(), static_cast<off_t>(offset));
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR)
                throw StorageError("reading " + label_ + " at offset " + std::to_string(offset) +
                                   " failed: " + system_message(errno));
        }
    }

    void write_at(std::uint64_t offset, std::span<const std::uint8_t> in) override {
        while (!in.empty()) {
            const ssize_t n = ::pwrite(file_->get(), in.data(), in.size(), static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                throw StorageError("writing " + label_ + " at offset " + std::to_string(offset) +
                                   " failed: " + system_message(n < 0 ? errno : EIO));
            offset += static_cast<std::uint64_t>(n);
            in = in.subspan(static_cast<std::size_t>(n));
        }
    }

    void truncate(std::uint64_t size) override {
        if (regular_ && ::ftruncate(file_->get(), static_cast<off_t>(size)) != 0)
            throw StorageError("setting the size of " + label_ + " to " + std::to_string(size) +
                               " bytes failed: " + system_message(errno));
    }

    void flush() override {}

private:
    std::unique_ptr<FileHandle> file_;
    std::string label_;
    bool regular_;
};

// A byte array in memory as the store of a document. It cannot be cut, so a document created on an
// array that held a longer one leaves that one's tail behind its own end.
class LockBytesStore : public cfb::ByteStore {
public:
    explicit LockBytesStore(std::shared_ptr<LockBytes> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() override { return bytes_->size(); }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return bytes_->read_at(offset, out.first(std::min<std::size_t>(out.size(), std::size_t{1} << 30)));
    }
    void write_at(std::uint64_t offset, std::span<const std::uint8_t> in) override {
        bytes_->write_at(offset, in);
    }
    void truncate(std::uint64_t) override {}
    void flush() override { bytes_->flush(); }

private:
    std::shared_ptr<LockBytes> bytes_;
};

// One open document, shared by its storages and streams.
class OpenDocument {
public:
    OpenDocument(std::unique_ptr<cfb::Document> document, std::string label)
        : document_(std::move(document)), label_(std::move(label)) {}
    OpenDocument(const OpenDocument&) = delete;
    OpenDocument& operator=(const OpenDocument&) = delete;
    ~OpenDocument() {
        try {
            commit();
        } catch (const std::exception&) {
            // A destructor cannot report; callers that must know whether the document reached its store
            // commit before they release it.
        }
    }

    cfb::Document& document() { return *document_; }
    const std::string& label() const { return label_; }
    void changed() { dirty_ = true; }
    void commit() {
        if (!dirty_) return;
        try {
            document_->commit();
        } catch (const cfb::Error& e) {
            throw StorageError(label_ + ": " + e.what());
        }
        dirty_ = false;
    }

private:
    std::unique_ptr<cfb::Document> document_;
    std::string label_;
    bool dirty_ = false;
};

// Marks an entry open for as long as an object holds it: elements are opened exclusively, as in ole32.
class EntryHold {
public:
    explicit EntryHold(cfb::Entry* entry) : entry_(entry) {
        if (entry_) entry_->is_open = true;
    }
    EntryHold(const EntryHold&) = delete;
    EntryHold& operator=(const EntryHold&) = delete;
    ~EntryHold() {
        if (entry_) entry_->is_open = false;
    }

private:
    cfb::Entry* entry_;
};

class DocumentStream : public StorageStream {
public:
    DocumentStream(std::shared_ptr<OpenDocument> document, cfb::Entry& entry)
        : document_(std::move(document)), entry_(entry), hold_(&entry) {}

    std::uint32_t read(std::span<std::uint8_t> buffer) override {
        const std::size_t limit = std::numeric_limits<std::uint32_t>::max();
        const std::size_t n =
            document_->document().read(entry_, position_, buffer.first(std::min(buffer.size(), limit)));
        position_ += n;
        return static_cast<std::uint32_t>(n);
    }

    std::uint32_t write(std::span<const std::uint8_t> buffer) override {
        if (buffer.size() > std::numeric_limits<std::uint32_t>::max())
            buffer = buffer.first(std::numeric_limits<std::uint32_t>::max());
        try {
            document_->document().write(entry_, position_, buffer);
        } catch (const cfb::Error& e) {
            throw StorageError(document_->label() + ": " + e.what());
        }
        document_->changed();
        position_ += buffer.size();
        return static_cast<std::uint32_t>(buffer.size());
    }

    std::optional<std::uint64_t> seek(std::int64_t offset, SeekOrigin origin) override {
        const std::uint64_t base = origin == SeekOrigin::Begin     ? 0
                                   : origin == SeekOrigin::Current ? position_
                                                                   : entry_.size;
        if (offset < 0) {
            const std::uint64_t back = static_cast<std::uint64_t>(-(offset + 1)) + 1;
            if (back > base) return std::nullopt;
            position_ = base - back;
        } else {
            if (static_cast<std::uint64_t>(offset) > std::numeric_limits<std::uint64_t>::max() - base)
                return std::nullopt;
            position_ = base + static_cast<std::uint64_t>(offset);
        }
        return position_;
    }

private:
    std::shared_ptr<OpenDocument> document_;
    cfb::Entry& entry_;
    EntryHold hold_;
    std::uint64_t position_ = 0;
};

class DocumentStorage : public Storage {
public:
    DocumentStorage(std::shared_ptr<OpenDocument> document, cfb::Entry& entry, bool hold)
        : document_(std::move(document)), entry_(entry), hold_(hold ? &entry : nullptr) {}

    std::vector<StorageElement> elements() override {
        std::vector<StorageElement> out;
        for (const auto& child : entry_.children)
            out.push_back({child->name, child->is_storage() ? ElementType::Storage : ElementType::Stream,
                           child->is_storage() ? 0 : child->size});
        return out;
    }

    std::unique_ptr<Storage> open_storage(std::u16string_view name) override {
        return std::make_unique<DocumentStorage>(document_, child(name, true), true);
    }

    std::unique_ptr<StorageStream> open_stream(std::u16string_view name) override {
        return std::make_unique<DocumentStream>(document_, child(name, false));
    }

    std::unique_ptr<StorageStream> create_stream(std::u16string_view name) override {
        cfb::Entry* created = nullptr;
        try {
            created = &document_->document().create_stream(entry_, name);
        } catch (const cfb::Error& e) {
            throw StorageError(document_->label() + ": " + e.what());
        }
        document_->changed();
        return std::make_unique<DocumentStream>(document_, *created);
    }

    void commit() override { document_->commit(); }

private:
    cfb::Entry& child(std::u16string_view name, bool storage) {
        const char* kind = storage ? "storage" : "stream";
        cfb::Entry* found = entry_.find(name);
        if (!found || found->is_storage() != storage)
            throw StorageError(document_->label() + ": storage " + cfb::quoted(entry_.name) + " holds no " +
                               kind + " named " + cfb::quoted(name));
        if (found->is_open)
            throw StorageError(document_->label() + ": the " + std::string(kind) + " " + cfb::quoted(name) +
                               " is already open");
        return *found;
    }

    std::shared_ptr<OpenDocument> document_;
    cfb::Entry& entry_;
    EntryHold hold_;
};

// A new document counts as changed, so that even one left empty reaches its store as a valid document.
std::unique_ptr<Storage> root_of(std::unique_ptr<cfb::Document> document, std::string label, bool created) {
    auto open = std::make_shared<OpenDocument>(std::move(document), std::move(label));
    if (created) open->changed();
    cfb::Entry& root = open->document().root();
    return std::make_unique<DocumentStorage>(std::move(open), root, false);
}

// Opens and locks a file: exclusively to write it, shared to read it, so that readers let each other in
// and keep writers out. flock locks belong to the open file description, so a document of this process
// is refused just as one of another process is. The open does not wait: a FIFO would block it until a
// writer came.
std::unique_ptr<FileHandle> open_locked(const std::string& path, int flags, int lock, const char* action) {
    auto file =
        std::make_unique<FileHandle>(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (file->get() < 0)
        throw StorageError("cannot " + std::string(action) + " " + quote(path) + ": " +
                           system_message(errno));
    if (::flock(file->get(), lock | LOCK_NB) != 0)
        throw StorageError("cannot " + std::string(action) + " " + quote(path) +
                           ": it is held open by another document (" + system_message(errno) + ")");
    return file;
}

class MemoryLockBytes : public LockBytes {
public:
    std::uint32_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        if (offset >= data_.size()) return 0;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(
            {buffer.size(), data_.size() - offset, std::numeric_limits<std::uint32_t>::max()}));
        std::memcpy(buffer.data(), data_.data() + offset, n);
        return static_cast<std::uint32_t>(n);
    }
    void write_at(std::uint64_t offset, std::span<const std::uint8_t> buffer) override {
        if (buffer.empty()) return;
        const std::uint64_t end = offset + buffer.size();
        if (end > data_.size()) {
            if (end > data_.capacity())
                data_.reserve(static_cast<std::size_t>(std::max<std::uint64_t>(end, data_.capacity() * 2)));
            data_.resize(static_cast<std::size_t>(end));
        }
        std::memcpy(data_.data() + offset, buffer.data(), buffer.size());
    }
    std::uint64_t size() override { return data_.size(); }
    void flush() override {}

private:
    std::vector<std::uint8_t> data_;
};

std::unique_ptr<cfb::Document> parse(std::unique_ptr<cfb::ByteStore> store, const std::string& label) {
    try {
        return cfb::Document::read(std::move(store));
    } catch (const cfb::Error& e) {
        throw StorageError(label + " is not a compound document that can be read: " + e.what());
    }
}

}  // namespace

std::unique_ptr<Storage> create_docfile(std::u16string_view path) {
    const std::string native = native_path(path);
    // Open and lock before truncating: a file another document holds must stay as it is.
    auto file = open_locked(native, O_RDWR | O_CREAT, LOCK_EX, "create");
    struct stat info {};
    if (::fstat(file->get(), &info) != 0)
        throw StorageError("cannot create " + quote(native) + ": " + system_message(errno));
    if (S_ISDIR(info.st_mode)) throw StorageError("cannot create " + quote(native) + ": it is a folder");
    const bool regular = S_ISREG(info.st_mode);
    if (regular && ::ftruncate(file->get(), 0) != 0)
        throw StorageError("cannot create " + quote(native) + ": " + system_message(errno));
    auto store = std::make_unique<FileStore>(std::move(file), quote(native), regular);
    return root_of(std::make_unique<cfb::Document>(std::move(store)), quote(native), true);
}

std::unique_ptr<Storage> create_docfile(ReplacementFile& file) {
    const std::string label = quote(native_path(file.target())) + " (its new content)";
    auto handle = open_locked(native_path(file.temporary_path()), O_RDWR, LOCK_EX, "create");
    if (::ftruncate(handle->get(), 0) != 0)
        throw StorageError("cannot create " + label + ": " + system_message(errno));
    auto store = std::make_unique<FileStore>(std::move(handle), label, true);
    return root_of(std::make_unique<cfb::Document>(std::move(store)), label, true);
}

std::unique_ptr<Storage> open_docfile(std::u16string_view path) {
    const std::string native = native_path(path);
    auto file = open_locked(native, O_RDONLY, LOCK_SH, "open");
    struct stat info {};
    if (::fstat(file->get(), &info) != 0)
        throw StorageError("cannot open " + quote(native) + ": " + system_message(errno));
    if (!S_ISREG(info.st_mode))
        throw StorageError("cannot open " + quote(native) + ": it is not a regular file");
    auto document = parse(std::make_unique<FileStore>(std::move(file), quote(native), true), quote(native));
    return root_of(std::move(document), quote(native), false);
}

std::shared_ptr<LockBytes> create_lock_bytes() {
    return std::make_shared<MemoryLockBytes>();
}

std::unique_ptr<Storage> create_docfile_on(std::shared_ptr<LockBytes> bytes) {
    if (!bytes) throw StorageError("cannot create a document in memory: no byte array was given");
    auto store = std::make_unique<LockBytesStore>(std::move(bytes));
    return root_of(std::make_unique<cfb::Document>(std::move(store)), "the document in memory", true);
}

std::unique_ptr<Storage> open_docfile_on(std::shared_ptr<LockBytes> bytes) {
    if (!bytes) throw StorageError("cannot open a document in memory: no byte array was given");
    auto document = parse(std::make_unique<LockBytesStore>(std::move(bytes)), "the document in memory");
    return root_of(std::move(document), "the document in memory", false);
}

}  // namespace platform
