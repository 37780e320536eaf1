// The test host's COM objects: a vtable laid out slot by slot as the host's type library has it
// (plugin/win32/host_com.hpp), real reference counting, QueryInterface over a list of identifiers, and a
// register of every object alive so that the host can tell at the end which references were not given
// back.
//
// Slots the plug-in does not call hold a stub that answers E_NOTIMPL. One stub serves every signature:
// this is sound only where the caller removes the arguments, as on x86_64, whose one calling convention
// does so; the test host is built for x86_64 only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/com.hpp"
#include "plugin/win32/host_com.hpp"
#include "xls/basics/variant.hpp"

namespace win_test_host {

using plugin::hostcom::Method;
using plugin::hostcom::VtableEntry;

// The slots of one interface: IUnknown's three filled, every other slot E_NOTIMPL until set.
class Vtable {
public:
    explicit Vtable(std::size_t slot_count);

    // Puts a function into the slot the contract names; the signature must be the contract's.
    template <typename... Args>
    void Set(Method<Args...> method, typename Method<Args...>::Function function) {
        entries_.at(method.slot) = reinterpret_cast<VtableEntry>(function);
    }
    const VtableEntry* Entries() const { return entries_.data(); }

private:
    std::vector<VtableEntry> entries_;
};

class ComObject;

// What an interface pointer points to: the vtable first, as COM requires, then the object behind it.
struct ComInterface {
    const VtableEntry* vtable;
    ComObject* object;
};

// A COM object with one interface. Created with one reference, which goes to whoever asked for it;
// deleted when the last reference is released.
class ComObject {
public:
    ComObject(const Vtable& vtable, std::vector<IID> identifiers, std::string name);
    virtual ~ComObject();
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    IUnknown* Interface() { return reinterpret_cast<IUnknown*>(&interface_); }
    ULONG AddRef();
    ULONG Release();
    HRESULT QueryInterface(REFIID identifier, void** out);
    ULONG References() const { return references_; }
    const std::string& Name() const { return name_; }

    // The object behind an interface pointer this host made.
    static ComObject* Of(IUnknown* pointer) { return reinterpret_cast<ComInterface*>(pointer)->object; }

    // Every object alive, in the order of creation.
    static std::vector<const ComObject*> Alive();
    // How many objects were made so far.
    static std::size_t Created();

private:
    ComInterface interface_;
    std::vector<IID> identifiers_;
    std::string name_;
    ULONG references_ = 1;
};

// Runs a method's body: an exception becomes the failing HRESULT and the error information that a COM
// server gives its caller (SetErrorInfo), so that nothing unwinds into the plug-in.
HRESULT Guarded(const std::function<void()>& body);

// The object behind a pointer, as the class of its vtable.
template <typename T>
T& Self(IUnknown* pointer) {
    return static_cast<T&>(*ComObject::Of(pointer));
}

// Code page bytes of a BSTR.
std::string TextOf(BSTR text);

// Hands a new object, with the reference it was made with, over an out pointer (nullptr: none).
void Hand(IUnknown** out, ComObject* object);
// Hands an interface held elsewhere over an out pointer, with a new reference.
void HandInterface(IUnknown** out, IUnknown* pointer);

// The values of the methods' in and out parameters. An out VARIANT is initialised here: the callee
// never reads what the caller's memory held. A null out pointer raises E_POINTER.
xls::Variant ValueIn(const VARIANT* value);
void ValueOut(VARIANT* out, const xls::Variant& value);
void NumberOut(LONG* out, int value);
void TextOut(BSTR* out, const std::string& bytes);
void BooleanOut(VARIANT_BOOL* out, bool value);

}  // namespace win_test_host
