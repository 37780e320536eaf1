// The vtables, reference counts and error information of the test host's COM objects.
#include "tools/win_test_host/com_object.hpp"

#include <algorithm>
#include <memory>

#include "estimate/host_interfaces.hpp"
#include "platform/code_page.hpp"
#include "plugin/com_variant.hpp"

namespace win_test_host {
namespace {

// A function-local static, so the register exists before the first ComObject constructor pushes
// into it. Objects add themselves on construction and erase themselves on destruction, and erase
// keeps the others in creation order.
std::vector<const ComObject*>& alive() {
    static std::vector<const ComObject*> objects;
    return objects;
}

// Counts constructions and is never decremented, so Created() minus the size of Alive() gives how
// many objects were already destroyed.
std::size_t created = 0;

// The three IUnknown slots each recover the object from the interface pointer through Of, which
// reads the second field of ComInterface.
HRESULT STDMETHODCALLTYPE query_interface(IUnknown* self, REFIID identifier, void** out) {
    return ComObject::Of(self)->QueryInterface(identifier, out);
}

ULONG STDMETHODCALLTYPE add_ref(IUnknown* self) {
    return ComObject::Of(self)->AddRef();
}

ULONG STDMETHODCALLTYPE release(IUnknown* self) {
    return ComObject::Of(self)->Release();
}

// Thrown inside a Guarded body, so the caller receives E_POINTER rather than an exception.
[[noreturn]] void null_out() {
    throw estimate::EHostError(E_POINTER, "A null out pointer");
}

// Takes only self and fills every slot not set; see the header on why one stub serves all
// signatures.
HRESULT STDMETHODCALLTYPE not_implemented(IUnknown*) {
    return E_NOTIMPL;
}

// The host's message as COM error information (IErrorInfo), for callers that ask GetErrorInfo.
void set_error_information(const std::string& message) {
    // If CreateErrorInfo fails, no error information is set, and the failing HRESULT is still
    // returned. The message bytes go through UTF-16 and are widened char by char, since wchar_t is
    // 16 bits on Windows.
    ICreateErrorInfo* creator = nullptr;
    if (FAILED(CreateErrorInfo(&creator)) || creator == nullptr) return;
    const std::u16string text = platform::to_utf16(platform::ansi_code_page(), message);
    std::wstring description(text.begin(), text.end());
    creator->SetDescription(description.data());
    IErrorInfo* information = nullptr;
    if (SUCCEEDED(creator->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&information)))) {
        // SetErrorInfo takes its own reference, so ours is released right after.
        SetErrorInfo(0, information);
        information->Release();
    }
    creator->Release();
}

}  // namespace

// At least seven slots: IUnknown's three plus IDispatch's four, which every object here claims, so
// those answer E_NOTIMPL. For example, Vtable(3) still has seven entries.
Vtable::Vtable(std::size_t slot_count)
    : entries_(std::max<std::size_t>(slot_count, 7), reinterpret_cast<VtableEntry>(&not_implemented)) {
    entries_[0] = reinterpret_cast<VtableEntry>(&query_interface);
    entries_[1] = reinterpret_cast<VtableEntry>(&add_ref);
    entries_[2] = reinterpret_cast<VtableEntry>(&release);
}

ComObject::ComObject(const Vtable& vtable, std::vector<IID> identifiers, std::string name)
    : interface_{vtable.Entries(), this}, identifiers_(std::move(identifiers)), name_(std::move(name)) {
    alive().push_back(this);
    ++created;
}

// Virtual, so deleting through ComObject* in Release also destroys a derived object's host
// pointer.
ComObject::~ComObject() {
    std::erase(alive(), this);
}

ULONG ComObject::AddRef() {
    return ++references_;
}

// The count is copied to left before the object may be deleted, so the return value never reads
// freed memory.
ULONG ComObject::Release() {
    const ULONG left = --references_;
    // The last reference owns the object: COM objects are made with make_unique and released here.
    if (left == 0) std::unique_ptr<ComObject> last(this);
    return left;
}

// IUnknown is always answered. Every identifier gives the same pointer, because the object has one
// interface, and a reference is added for the caller.
HRESULT ComObject::QueryInterface(REFIID identifier, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    const bool known = IsEqualIID(identifier, IID_IUnknown) ||
                       std::any_of(identifiers_.begin(), identifiers_.end(),
                                   [&](const IID& own) { return IsEqualIID(identifier, own) != 0; });
    if (!known) return E_NOINTERFACE;
    AddRef();
    *out = Interface();
    return S_OK;
}

std::vector<const ComObject*> ComObject::Alive() {
    return alive();
}

std::size_t ComObject::Created() {
    return created;
}

// An EHostError keeps its own HRESULT, and any other std::exception becomes E_FAIL; both also set
// the error information.
HRESULT Guarded(const std::function<void()>& body) {
    try {
        body();
        return S_OK;
    } catch (const estimate::EHostError& e) {
        set_error_information(e.what());
        return static_cast<HRESULT>(e.HResult());
    } catch (const std::exception& e) {
        set_error_information(e.what());
        return E_FAIL;
    }
}

// Converts the BSTR's UTF-16 to bytes in the ANSI code page.
std::string TextOf(BSTR text) {
    return platform::from_utf16(platform::ansi_code_page(), plugin::bstr_text(text));
}

// Passes on the creation reference without adding one. With a null out, that reference is released
// first, so a new object is deleted rather than leaked before E_POINTER is raised. A null object
// hands back nullptr.
void Hand(IUnknown** out, ComObject* object) {
    if (out == nullptr) {
        if (object != nullptr) object->Release();
        null_out();
    }
    *out = object != nullptr ? object->Interface() : nullptr;
}

// The holder keeps its reference and the caller gets its own, hence the AddRef.
void HandInterface(IUnknown** out, IUnknown* pointer) {
    if (out == nullptr) null_out();
    if (pointer != nullptr) pointer->AddRef();
    *out = pointer;
}

xls::Variant ValueIn(const VARIANT* value) {
    if (value == nullptr) throw estimate::EHostError(E_POINTER, "A null VARIANT pointer");
    return plugin::from_com(*value);
}

// VariantInit first, so to_com writes into an empty VARIANT.
void ValueOut(VARIANT* out, const xls::Variant& value) {
    if (out == nullptr) null_out();
    VariantInit(out);
    plugin::to_com(value, *out);
}

// int to LONG: both are 32 bits on Windows.
void NumberOut(LONG* out, int value) {
    if (out == nullptr) null_out();
    *out = value;
}

void TextOut(BSTR* out, const std::string& bytes) {
    if (out == nullptr) null_out();
    *out = plugin::allocate_bstr(bytes);
}

void BooleanOut(VARIANT_BOOL* out, bool value) {
    if (out == nullptr) null_out();
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace win_test_host
