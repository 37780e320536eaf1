// Structured storage on Windows: ole32's compound documents, opened in direct mode so that writes reach
// the file or the byte array as they are made. Every storage and stream object keeps the storages above
// it open: ole32 invalidates the elements of a storage once the storage itself is released.
#include <objbase.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/code_page.hpp"
#include "platform/storage.hpp"
#include "platform/win32/lock_bytes_win32.hpp"
#include "platform/win32/win32_support.hpp"

namespace platform {
namespace {

using win32::ComPtr;

// The name is converted to the ANSI code page and put between double quotes; each byte below 0x20
// is written as a backslash, x and two hex digits, so a name starting with U+0005 shows as
// "\x05..." in a message, while bytes from 0x80 up pass unchanged.
std::string quoted(std::u16string_view name) {
    std::string out = "\"";
    for (char c : from_utf16(ansi_code_page(), name)) {
        if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\x";
            out += "0123456789ABCDEF"[(c >> 4) & 0xF];
            out += "0123456789ABCDEF"[c & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// What all storages and streams of one document share: its name in messages, its access, and the byte
// array it lives on when it is in memory.
class Document {
public:
    // The binding is null for documents on files, so fail has no caller's message to look for
    // there.
    Document(std::string label, bool writable, std::unique_ptr<win32::LockBytesBinding> binding)
        : label_(std::move(label)), writable_(writable), binding_(std::move(binding)) {}

    bool writable() const { return writable_; }
    const std::string& label() const { return label_; }

    // The failure of an ole32 call: what the byte array raised, when it was a caller's and raised,
    // else what was attempted and the system's word on it.
    [[noreturn]] void fail(const std::string& attempt, HRESULT result) const {
        // take_failure empties the stored message, so one raised failure is reported once, and a
        // later, unrelated failure falls back to the system's text.
        if (binding_) {
            std::string raised = binding_->take_failure();
            if (!raised.empty()) throw StorageError(raised);
        }
        throw StorageError(label_ + ": " + attempt + ": " + win32::system_message(result));
    }

private:
    std::string label_;
    bool writable_;
    std::unique_ptr<win32::LockBytesBinding> binding_;
};

// One open storage; its children hold it (and through it every storage above) open.
struct StorageNode {
    // Shared by every node and stream of the document, so the byte array's binding lives as long
    // as the last of them.
    std::shared_ptr<Document> document;
    // Null only at the root; holding the parent keeps its IStorage alive while this node is in
    // use.
    std::shared_ptr<StorageNode> parent;
    std::u16string name;
    ComPtr<IStorage> storage;
};

// Elements are always opened exclusively and in direct mode; only the access follows the document,
// so a read-only document yields read-only streams.
DWORD element_mode(const Document& document) {
    return STGM_SHARE_EXCLUSIVE | STGM_DIRECT | (document.writable() ? STGM_READWRITE : STGM_READ);
}

// ole32 leaves what lies in a gap before a write past the end as the medium had it, and a seek before
// the start may go through. Streams are open exclusively, so the wrapper knows the position and the
// size and zero-fills gaps itself: a saved workbook never carries stale bytes of the file or the memory.
class Ole32Stream : public StorageStream {
public:
    // The size is asked of ole32 once; after that, position_ and size_ are kept here, which holds
    // only because the stream is open exclusively.
    Ole32Stream(std::shared_ptr<StorageNode> parent, std::u16string name, ComPtr<IStream> stream)
        : parent_(std::move(parent)), name_(std::move(name)), stream_(std::move(stream)) {
        STATSTG stat{};
        const HRESULT result = stream_->Stat(&stat, STATFLAG_NONAME);
        if (FAILED(result)) document().fail("reading the size of the stream " + quoted(name_), result);
        size_ = stat.cbSize.QuadPart;
    }

    // ole32 refuses a null buffer even for no bytes, and an empty span may have one.
    std::uint32_t read(std::span<std::uint8_t> buffer) override {
        if (buffer.empty()) return 0;
        // A buffer over 0x7FFFFFFF bytes is read only in part, so that the count fits a ULONG; the
        // short count returned tells how much was read.
        const ULONG count = static_cast<ULONG>(std::min<std::size_t>(buffer.size(), 0x7FFFFFFF));
        ULONG read = 0;
        const HRESULT result = stream_->Read(buffer.data(), count, &read);
        if (FAILED(result)) document().fail("reading the stream " + quoted(name_), result);
        // position_ moves by what was actually read, just as ole32's own position does.
        position_ += read;
        return read;
    }

    std::uint32_t write(std::span<const std::uint8_t> buffer) override {
        if (buffer.empty()) return 0;
        // A seek past the end leaves a gap that is zero-filled first: with size 10 and position
        // 15, writing 3 bytes writes five zeros at 10 to 14, then the data at 15 to 17, and the
        // size becomes 18.
        if (position_ > size_) fill_gap();
        const std::uint32_t written = write_here(buffer);
        position_ += written;
        size_ = std::max(size_, position_);
        return written;
    }

    std::optional<std::uint64_t> seek(std::int64_t offset, SeekOrigin origin) override {
        const std::uint64_t base = origin == SeekOrigin::Begin     ? 0
                                   : origin == SeekOrigin::Current ? position_
                                                                   : size_;
        // The magnitude of a negative offset is taken as -(offset + 1) + 1 so that the lowest
        // int64 does not overflow; a target before 0 or beyond the largest int64 gives nullopt.
        // With size 100, an offset of -101 from the end needs 101 bytes but only 100 exist, so it
        // is refused.
        if (offset < 0 ? static_cast<std::uint64_t>(-(offset + 1)) + 1 > base
                       : static_cast<std::uint64_t>(offset) > std::numeric_limits<std::int64_t>::max() - base)
            return std::nullopt;
        const std::uint64_t target = offset < 0 ? base - (static_cast<std::uint64_t>(-(offset + 1)) + 1)
                                                : base + static_cast<std::uint64_t>(offset);
        // Moving past the end does not grow the stream; the gap is filled by the next write.
        if (!move_to(target)) return std::nullopt;
        return position_;
    }

private:
    const Document& document() const { return *parent_->document; }

    // position_ takes whatever ole32 reports, and the move counts only when that is the target
    // asked for.
    bool move_to(std::uint64_t target) {
        LARGE_INTEGER move{};
        move.QuadPart = static_cast<LONGLONG>(target);
        ULARGE_INTEGER position{};
        if (FAILED(stream_->Seek(move, STREAM_SEEK_SET, &position))) return false;
        position_ = position.QuadPart;
        return position_ == target;
    }

    std::uint32_t write_here(std::span<const std::uint8_t> buffer) {
        // Capped like read; the caller gets the count ole32 wrote, which may be short.
        const ULONG count = static_cast<ULONG>(std::min<std::size_t>(buffer.size(), 0x7FFFFFFF));
        ULONG written = 0;
        const HRESULT result = stream_->Write(buffer.data(), count, &written);
        if (FAILED(result)) {
            // Writing to a stream of a read-only document gets its own message instead of the
            // system's text.
            if (result == STG_E_ACCESSDENIED && !document().writable())
                throw StorageError(document().label() + ": stream " + quoted(name_) +
                                   " belongs to a document open read-only");
            document().fail("writing the stream " + quoted(name_), result);
        }
        return written;
    }

    void fill_gap() {
        // The zeros run from size_ up to the position the seek left; ole32's position is first
        // moved back to the end, since writes land wherever it stands.
        const std::uint64_t target = position_;
        if (!move_to(size_)) document().fail("seeking in the stream " + quoted(name_), STG_E_INVALIDFUNCTION);
        // Zeros are written in chunks of at most 65536 bytes: a gap of 150000 takes 65536, 65536
        // and 18928.
        const std::vector<std::uint8_t> zeros(
            static_cast<std::size_t>(std::min<std::uint64_t>(target - size_, 65536)));
        while (position_ < target) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), target - position_));
            const std::uint32_t written = write_here(std::span(zeros).first(n));
            // A write of no bytes would make the loop spin forever, so it is reported as a full
            // medium.
            if (written == 0) document().fail("writing the stream " + quoted(name_), STG_E_MEDIUMFULL);
            position_ += written;
        }
        // Now size_ and position_ both stand at the position the seek left, so the caller's write
        // lands where the seek put it.
        size_ = position_;
    }

    std::shared_ptr<StorageNode> parent_;  // declared first: released after the stream
    std::u16string name_;
    ComPtr<IStream> stream_;
    std::uint64_t position_ = 0;
    std::uint64_t size_ = 0;
};

// A name of 31 characters passes; one of 32 is refused.
constexpr std::size_t kMaxNameLength = 31;

// The names a new element may have ([MS-CFB] 2.6.1), checked here so that the refusal names its reason;
// ole32 takes names as zero-terminated strings, so an empty name or one with a zero in it would be
// another name there.
void check_new_name(const Document& document, std::u16string_view name) {
    if (name.empty()) throw StorageError(document.label() + ": an entry name must not be empty");
    if (name.size() > kMaxNameLength)
        throw StorageError(document.label() + ": the name " + quoted(name) + " has " +
                           std::to_string(name.size()) + " characters, more than the " +
                           std::to_string(kMaxNameLength) + " an entry name may have");
    // The view is given an explicit length of 5 so that the zero is part of the set; built from
    // the literal alone, it would stop at the zero and hold only four characters.
    const auto bad = name.find_first_of(std::u16string_view(u"/\\:!\0", 5));
    // The refused character is shown as U+0000 for a zero and as itself otherwise; every other
    // character in the set is ASCII, so the cast to char keeps it.
    if (bad != std::u16string_view::npos)
        throw StorageError(
            document.label() + ": the name " + quoted(name) + " contains the character " +
            (name[bad] == 0 ? std::string("U+0000") : std::string(1, static_cast<char>(name[bad]))) +
            ", which entry names may not contain");
}

class Ole32Storage : public Storage {
public:
    // Every storage and stream opened from here gets a share of node_, so this storage stays open
    // while they live.
    explicit Ole32Storage(std::shared_ptr<StorageNode> node) : node_(std::move(node)) {}

    std::vector<StorageElement> elements() override {
        ComPtr<IEnumSTATSTG> enumerator;
        const HRESULT result = node_->storage->EnumElements(0, nullptr, 0, enumerator.put());
        if (FAILED(result)) document().fail("listing the storage " + quoted(node_->name), result);
        enumerator->Reset();
        std::vector<StorageElement> out;
        STATSTG stat{};
        // Next returns S_FALSE when no element is left; that result and any failure both end the
        // list.
        while (enumerator->Next(1, &stat, nullptr) == S_OK) {
            StorageElement element;
            if (stat.pwcsName != nullptr) {
                const std::wstring name(stat.pwcsName);
                // Each UTF-16 unit is copied as it is, and ole32's copy of the name is freed with
                // CoTaskMemFree.
                element.name.assign(name.begin(), name.end());
                CoTaskMemFree(stat.pwcsName);
            }
            element.size = stat.cbSize.QuadPart;
            // Storages are listed with size 0; elements of any type other than storage or stream
            // are left out.
            if (stat.type == STGTY_STORAGE) {
                element.type = ElementType::Storage;
                element.size = 0;
                out.push_back(std::move(element));
            } else if (stat.type == STGTY_STREAM) {
                out.push_back(std::move(element));
            }
            // The entry is cleared so that a following entry without a name is not read with this
            // one's freed pointer.
            stat = STATSTG{};
        }
        return out;
    }

    std::unique_ptr<Storage> open_storage(std::u16string_view name) override {
        // An empty name, or one with a zero in it, would reach ole32 as another name, so it is
        // refused as not found without asking ole32.
        if (name.empty() || name.find(u'\0') != std::u16string_view::npos)
            refuse_open(name, "storage", STG_E_FILENOTFOUND);
        auto child = std::make_shared<StorageNode>();
        const std::wstring wide_name = win32::wide(name);
        const HRESULT result = node_->storage->OpenStorage(
            wide_name.c_str(), nullptr, element_mode(document()), nullptr, 0, child->storage.put());
        if (FAILED(result)) refuse_open(name, "storage", result);
        // The child holds the document and this node, which keeps every storage above it open.
        child->document = node_->document;
        child->parent = node_;
        child->name = std::u16string(name);
        return std::make_unique<Ole32Storage>(std::move(child));
    }

    std::unique_ptr<StorageStream> open_stream(std::u16string_view name) override {
        if (name.empty() || name.find(u'\0') != std::u16string_view::npos)
            refuse_open(name, "stream", STG_E_FILENOTFOUND);
        ComPtr<IStream> stream;
        const std::wstring wide_name = win32::wide(name);
        const HRESULT result =
            node_->storage->OpenStream(wide_name.c_str(), nullptr, element_mode(document()), 0, stream.put());
        if (FAILED(result)) refuse_open(name, "stream", result);
        return std::make_unique<Ole32Stream>(node_, std::u16string(name), std::move(stream));
    }

    std::unique_ptr<StorageStream> create_stream(std::u16string_view name) override {
        // The read-only check comes before the name check, so a read-only document reports that,
        // whatever the name.
        if (!document().writable())
            throw StorageError(document().label() + ": the document is open read-only, so " + quoted(name) +
                               " cannot be created");
        check_new_name(document(), name);
        ComPtr<IStream> stream;
        const std::wstring wide_name = win32::wide(name);
        const HRESULT result = node_->storage->CreateStream(
            wide_name.c_str(), STGM_SHARE_EXCLUSIVE | STGM_READWRITE | STGM_FAILIFTHERE, 0, 0, stream.put());
        if (result == STG_E_FILEALREADYEXISTS)
            throw StorageError(document().label() + ": storage " + quoted(node_->name) +
                               " already holds an element named " + quoted(name));
        if (FAILED(result))
            document().fail("creating the stream " + quoted(name) + " in storage " + quoted(node_->name),
                            result);
        return std::make_unique<Ole32Stream>(node_, std::u16string(name), std::move(stream));
    }

    void commit() override {
        // A read-only document has nothing to commit, so the call does nothing there.
        if (!document().writable()) return;
        const HRESULT result = node_->storage->Commit(STGC_DEFAULT);
        if (FAILED(result)) document().fail("committing the storage " + quoted(node_->name), result);
    }

private:
    const Document& document() const { return *node_->document; }

    [[noreturn]] void refuse_open(std::u16string_view name, const char* kind, HRESULT result) const {
        // A missing element, and access denied (which an element already open gives under
        // exclusive sharing), get their own messages; any other result goes through
        // Document::fail.
        if (result == STG_E_FILENOTFOUND)
            throw StorageError(document().label() + ": storage " + quoted(node_->name) + " holds no " + kind +
                               " named " + quoted(name));
        if (result == STG_E_ACCESSDENIED)
            throw StorageError(document().label() + ": the " + kind + " " + quoted(name) +
                               " is already open");
        document().fail("opening the " + std::string(kind) + " " + quoted(name), result);
    }

    std::shared_ptr<StorageNode> node_;
};

std::unique_ptr<Storage> root_of(ComPtr<IStorage> root, std::shared_ptr<Document> document) {
    auto node = std::make_shared<StorageNode>();
    node->document = std::move(document);
    // The root has no parent and is named "Root Entry" in messages.
    node->name = u"Root Entry";
    node->storage = std::move(root);
    return std::make_unique<Ole32Storage>(std::move(node));
}

std::string file_label(std::u16string_view path) {
    // Unlike quoted, this keeps control characters in the path as they are.
    std::string label(1, '"');
    label.append(from_utf16(ansi_code_page(), path));
    label.push_back('"');
    return label;
}

// STGM_CREATE replaces a file already at the path.
constexpr DWORD kCreateMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE | STGM_DIRECT;
// Documents are read with other readers let in and writers kept out; their elements are opened
// exclusively all the same, as ole32 requires of the elements of a storage.
constexpr DWORD kOpenMode = STGM_SHARE_DENY_WRITE | STGM_READ | STGM_DIRECT;

}  // namespace

std::unique_ptr<Storage> create_docfile(std::u16string_view path) {
    const std::wstring name = win32::wide(path);
    ComPtr<IStorage> root;
    const HRESULT result = StgCreateDocfile(name.c_str(), kCreateMode, 0, root.put());
    if (FAILED(result))
        throw StorageError("cannot create " + file_label(path) + ": " + win32::system_message(result));
    return root_of(std::move(root), std::make_shared<Document>(file_label(path), true, nullptr));
}

std::unique_ptr<Storage> create_docfile(ReplacementFile& file) {
    // The document is written to the temporary path, but messages name the target, as in
    // "book.xls" (its new content).
    const std::string label = file_label(file.target()) + " (its new content)";
    const std::wstring name = win32::wide(file.temporary_path());
    ComPtr<IStorage> root;
    const HRESULT result = StgCreateDocfile(name.c_str(), kCreateMode, 0, root.put());
    if (FAILED(result)) throw StorageError("cannot create " + label + ": " + win32::system_message(result));
    return root_of(std::move(root), std::make_shared<Document>(label, true, nullptr));
}

std::unique_ptr<Storage> open_docfile(std::u16string_view path) {
    const std::wstring name = win32::wide(path);
    ComPtr<IStorage> root;
    // An empty path fails as not found without calling StgOpenStorage.
    const HRESULT result = path.empty()
                               ? STG_E_FILENOTFOUND
                               : StgOpenStorage(name.c_str(), nullptr, kOpenMode, nullptr, 0, root.put());
    if (FAILED(result))
        throw StorageError("cannot open " + file_label(path) + ": " + win32::system_message(result));
    // A document opened from a file is always read-only.
    return root_of(std::move(root), std::make_shared<Document>(file_label(path), false, nullptr));
}

std::unique_ptr<Storage> create_docfile_on(std::shared_ptr<LockBytes> bytes) {
    if (!bytes) throw StorageError("cannot create a document in memory: no byte array was given");
    // The binding is made before the root so that a failure the byte array raises inside
    // StgCreateDocfileOnILockBytes can be taken from it.
    auto binding = std::make_unique<win32::LockBytesBinding>(std::move(bytes));
    ComPtr<IStorage> root;
    const HRESULT result = StgCreateDocfileOnILockBytes(binding->get(), kCreateMode, 0, root.put());
    if (FAILED(result)) {
        const std::string raised = binding->take_failure();
        throw StorageError("cannot create a document in memory: " +
                           (raised.empty() ? win32::system_message(result) : raised));
    }
    // The binding moves into the Document, so the ILockBytes outlives every storage and stream of
    // the document.
    return root_of(std::move(root),
                   std::make_shared<Document>("the document in memory", true, std::move(binding)));
}

std::unique_ptr<Storage> open_docfile_on(std::shared_ptr<LockBytes> bytes) {
    if (!bytes) throw StorageError("cannot open a document in memory: no byte array was given");
    auto binding = std::make_unique<win32::LockBytesBinding>(std::move(bytes));
    ComPtr<IStorage> root;
    // The byte array is opened with kOpenMode, so the document in memory is read-only.
    const HRESULT result =
        StgOpenStorageOnILockBytes(binding->get(), nullptr, kOpenMode, nullptr, 0, root.put());
    if (FAILED(result)) {
        const std::string raised = binding->take_failure();
        throw StorageError("the document in memory is not a compound document that can be read: " +
                           (raised.empty() ? win32::system_message(result) : raised));
    }
    return root_of(std::move(root),
                   std::make_shared<Document>("the document in memory", false, std::move(binding)));
}

}  // namespace platform
