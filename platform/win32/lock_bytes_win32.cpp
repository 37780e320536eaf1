// Byte arrays in memory for ole32's documents: CreateILockBytesOnHGlobal behind the LockBytes interface,
// and a small COM object that offers a caller's own LockBytes to ole32 as an ILockBytes.
#include "platform/win32/lock_bytes_win32.hpp"

#include <algorithm>
#include <limits>

namespace platform {

namespace {

[[noreturn]] void fail(const char* what, HRESULT result) {
    throw StorageError(std::string("the byte array in memory: ") + what +
                       " failed: " + win32::system_message(result));
}

ULARGE_INTEGER large(std::uint64_t value) {
    ULARGE_INTEGER out{};
    out.QuadPart = value;
    return out;
}

// A global memory block that grows as it is written; released with its last reference.
class HGlobalLockBytes : public LockBytes {
public:
    HGlobalLockBytes() {
        const HRESULT result = CreateILockBytesOnHGlobal(nullptr, TRUE, bytes_.put());
        if (FAILED(result)) fail("CreateILockBytesOnHGlobal", result);
    }

    std::uint32_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        ULONG read = 0;
        const ULONG count = static_cast<ULONG>(std::min<std::size_t>(buffer.size(), 0x7FFFFFFF));
        const HRESULT result = bytes_->ReadAt(large(offset), buffer.data(), count, &read);
        if (FAILED(result)) fail("reading", result);
        return read;
    }

    void write_at(std::uint64_t offset, std::span<const std::uint8_t> buffer) override {
        while (!buffer.empty()) {
            const ULONG count = static_cast<ULONG>(std::min<std::size_t>(buffer.size(), 0x7FFFFFFF));
            ULONG written = 0;
            const HRESULT result = bytes_->WriteAt(large(offset), buffer.data(), count, &written);
            if (FAILED(result)) fail("writing", result);
            if (written == 0) fail("writing", STG_E_MEDIUMFULL);
            offset += written;
            buffer = buffer.subspan(written);
        }
    }

    std::uint64_t size() override {
        STATSTG stat{};
        const HRESULT result = bytes_->Stat(&stat, STATFLAG_NONAME);
        if (FAILED(result)) fail("reading the size", result);
        return stat.cbSize.QuadPart;
    }

    void flush() override {
        const HRESULT result = bytes_->Flush();
        if (FAILED(result)) fail("flushing", result);
    }

    const win32::ComPtr<ILockBytes>& interface_pointer() const { return bytes_; }

private:
    win32::ComPtr<ILockBytes> bytes_;
};

}  // namespace

// COM objects are destroyed by their last Release, never through a pointer to the interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A caller's LockBytes as ole32 sees it. Its exceptions cannot cross ole32: each becomes a failing
// HRESULT, and its message is kept for the storage layer to raise once ole32 reports the failure.
class win32::LockBytesBinding::Adapter final : public ILockBytes {
public:
    explicit Adapter(std::shared_ptr<LockBytes> bytes) : bytes_(std::move(bytes)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ILockBytes)) {
            *object = static_cast<ILockBytes*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) override {
        return guarded(STG_E_READFAULT, [&] {
            const ULONG n = bytes_->read_at(offset.QuadPart, {static_cast<std::uint8_t*>(buffer), count});
            if (read != nullptr) *read = n;
        });
    }
    HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count,
                                      ULONG* written) override {
        if (written != nullptr) *written = 0;
        return guarded(STG_E_WRITEFAULT, [&] {
            bytes_->write_at(offset.QuadPart, {static_cast<const std::uint8_t*>(buffer), count});
            if (written != nullptr) *written = count;
        });
    }
    HRESULT STDMETHODCALLTYPE Flush() override {
        return guarded(STG_E_WRITEFAULT, [&] { bytes_->flush(); });
    }
    // Growing writes a zero at the new end (the gap reads as zeros); a byte array cannot be cut.
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
        return guarded(STG_E_MEDIUMFULL, [&] {
            if (size.QuadPart > bytes_->size()) {
                const std::uint8_t zero = 0;
                bytes_->write_at(size.QuadPart - 1, {&zero, 1});
            }
        });
    }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (stat == nullptr) return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_LOCKBYTES;
        return guarded(STG_E_READFAULT, [&] { stat->cbSize.QuadPart = bytes_->size(); });
    }

    std::string take_failure() { return std::exchange(failure_, std::string()); }

    ~Adapter() = default;

private:
    template <typename F>
    HRESULT guarded(HRESULT failure, F&& operation) {
        try {
            operation();
            return S_OK;
        } catch (const std::exception& e) {
            failure_ = e.what();
            return failure;
        }
    }

    std::shared_ptr<LockBytes> bytes_;
    std::string failure_;
    ULONG references_ = 1;
};

#pragma GCC diagnostic pop

win32::LockBytesBinding::LockBytesBinding(std::shared_ptr<LockBytes> bytes) : bytes_(std::move(bytes)) {
    if (const auto* global = dynamic_cast<const HGlobalLockBytes*>(bytes_.get())) {
        interface_ = global->interface_pointer();
        return;
    }
    // The new object starts with the one reference that interface_ holds.
    adapter_ = std::make_unique<Adapter>(bytes_).release();
    interface_ = win32::ComPtr<ILockBytes>(adapter_);
}

std::string win32::LockBytesBinding::take_failure() {
    return adapter_ != nullptr ? adapter_->take_failure() : std::string();
}

std::shared_ptr<LockBytes> create_lock_bytes() {
    return std::make_shared<HGlobalLockBytes>();
}

}  // namespace platform
