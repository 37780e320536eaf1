// Byte arrays under ole32's documents in memory: lock bytes on a global memory block
// (CreateILockBytesOnHGlobal), and an ILockBytes over any other LockBytes, so that a document can live
// on a byte array a caller implements.
#pragma once

#include <objidl.h>

#include <memory>
#include <string>

#include "platform/storage.hpp"
#include "platform/win32/win32_support.hpp"

namespace platform::win32 {

// The ILockBytes a document on the given byte array uses.
class LockBytesBinding {
public:
    explicit LockBytesBinding(std::shared_ptr<LockBytes> bytes);
    ILockBytes* get() const { return interface_.get(); }
    // The failure a caller's byte array raised inside ole32, once; empty when there was none.
    std::string take_failure();

private:
    std::shared_ptr<LockBytes> bytes_;
    ComPtr<ILockBytes> interface_;
    class Adapter;
    Adapter* adapter_ = nullptr;  // held through interface_ when the byte array is a caller's
};

}  // namespace platform::win32
