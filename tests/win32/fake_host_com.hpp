// Fake host objects for the tests of the COM boundary, laid out as the host's are: vtables of each
// interface's slot count, every slot answering E_NOTIMPL except IUnknown's and those a test fills, with
// reference counts; and the helpers the tests share.
#pragma once

#include "platform/win32/windows_api.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "estimate/host_interfaces.hpp"
#include "platform/code_page.hpp"
#include "platform/com.hpp"
#include "plugin/win32/host_com.hpp"
#include "xls/basics/code_page.hpp"

namespace host_com_test {

namespace hc = plugin::hostcom;

constexpr GUID kIID_IUnknownOfCom = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIID_IClassFactoryOfCom = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A code the system has no text for: FACILITY_ITF, a host's own code.
constexpr HRESULT kHostOwnCode = static_cast<HRESULT>(0x8004A0F1u);

inline std::string utf8(const OLECHAR* text, std::size_t length) {
    return platform::utf16_to_utf8(std::u16string(text, text + length));
}

inline std::string utf8(BSTR text) {
    return text == nullptr ? std::string() : utf8(text, SysStringLen(text));
}

inline BSTR bstr(std::u16string_view text) {
    const std::basic_string<OLECHAR> units(text.begin(), text.end());
    return SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
}

inline std::string cp1251(std::u16string_view text) {
    return platform::from_utf16(1251, text);
}

// Host texts are byte strings in the library code page: 1251 for the length of a test.
class CodePage1251 {
public:
    CodePage1251() { xls::set_library_code_page(1251); }
    ~CodePage1251() { xls::reset_library_state(); }
    CodePage1251(const CodePage1251&) = delete;
    CodePage1251& operator=(const CodePage1251&) = delete;
};

// A host object. Every filled slot logs its slot number and in-arguments to calls ("49 1 5 3"),
// answers `failure` when it is set, and fills its out parameters from number, text, value and object.
struct FakeObject {
    explicit FakeObject(std::size_t slot_count, std::vector<GUID> iids = {});
    ~FakeObject() {
        VariantClear(&value);
        VariantClear(&received);
    }
    FakeObject(const FakeObject&) = delete;
    FakeObject& operator=(const FakeObject&) = delete;

    IUnknown* unknown() { return reinterpret_cast<IUnknown*>(this); }
    const std::string& last_call() const {
        static const std::string none = "(no call)";
        return calls.empty() ? none : calls.back();
    }

    const hc::VtableEntry* vtable;  // first: an IUnknown* points here
    std::vector<hc::VtableEntry> entries;
    std::vector<GUID> interfaces;        // what QueryInterface answers besides IUnknown
    FakeObject* query_answer = nullptr;  // the object QueryInterface hands out; this one when null
    LONG references = 1;                 // the test's own
    HRESULT failure = S_OK;
    std::vector<std::string> calls;
    LONG number = 0;               // out numbers and Booleans
    std::u16string text;           // out BSTR
    VARIANT value;                 // out VARIANT, copied
    VARIANT received;              // the last VARIANT passed in, copied
    FakeObject* object = nullptr;  // out interface, handed out with a reference
    IUnknown* received_object = nullptr;
};

inline FakeObject& fake_of(IUnknown* self) {
    return *reinterpret_cast<FakeObject*>(self);
}

inline HRESULT STDMETHODCALLTYPE fake_query_interface(IUnknown* self, REFIID iid, void** out) {
    FakeObject& fake = fake_of(self);
    *out = nullptr;
    bool known = IsEqualGUID(iid, kIID_IUnknownOfCom);
    for (const GUID& offered : fake.interfaces) known = known || IsEqualGUID(iid, offered);
    if (!known) return E_NOINTERFACE;
    FakeObject& answer = fake.query_answer != nullptr ? *fake.query_answer : fake;
    ++answer.references;
    *out = answer.unknown();
    return S_OK;
}

inline ULONG STDMETHODCALLTYPE fake_add_ref(IUnknown* self) {
    return static_cast<ULONG>(++fake_of(self).references);
}

inline ULONG STDMETHODCALLTYPE fake_release(IUnknown* self) {
    return static_cast<ULONG>(--fake_of(self).references);
}

// The host's answer in every slot it does not implement. One stub serves every signature because the
// x86_64 caller removes the arguments (these tests run only there; a 32-bit stdcall stub could not).
inline HRESULT STDMETHODCALLTYPE not_implemented(IUnknown*) {
    return E_NOTIMPL;
}

inline FakeObject::FakeObject(std::size_t slot_count, std::vector<GUID> iids)
    : entries(slot_count, reinterpret_cast<hc::VtableEntry>(&not_implemented)), interfaces(std::move(iids)) {
    entries[0] = reinterpret_cast<hc::VtableEntry>(&fake_query_interface);
    entries[1] = reinterpret_cast<hc::VtableEntry>(&fake_add_ref);
    entries[2] = reinterpret_cast<hc::VtableEntry>(&fake_release);
    vtable = entries.data();
    VariantInit(&value);
    VariantInit(&received);
}

inline void take(FakeObject&, std::string& call, LONG argument, bool) {
    call += ' ' + std::to_string(argument);
}
inline void take(FakeObject&, std::string& call, VARIANT_BOOL argument, bool) {
    call += argument == VARIANT_TRUE ? " true" : argument == VARIANT_FALSE ? " false" : " bad-boolean";
}
inline void take(FakeObject&, std::string& call, BSTR argument, bool) {
    call += " \"" + utf8(argument) + '"';
}
inline void take(FakeObject& fake, std::string& call, IUnknown* argument, bool) {
    fake.received_object = argument;
    call += argument != nullptr ? " object" : " null";
}
inline void take(FakeObject& fake, std::string&, LONG* out, bool) {
    *out = fake.number;
}
inline void take(FakeObject& fake, std::string&, VARIANT_BOOL* out, bool) {
    *out = fake.number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
}
inline void take(FakeObject& fake, std::string&, BSTR* out, bool) {
    *out = fake.text.empty() ? nullptr : bstr(fake.text);
}
inline void take(FakeObject& fake, std::string&, IUnknown** out, bool) {
    *out = nullptr;
    if (fake.object == nullptr) return;
    ++fake.object->references;
    *out = fake.object->unknown();
}
inline void take(FakeObject& fake, std::string& call, VARIANT* argument, bool out) {
    if (out) {
        VariantCopy(argument, &fake.value);
        return;
    }
    VariantClear(&fake.received);
    VariantCopy(&fake.received, argument);
    call += " value";
}

template <std::size_t kSlot, bool kValueOut, typename... Args>
inline HRESULT STDMETHODCALLTYPE fake_method(IUnknown* self, Args... args) {
    FakeObject& fake = fake_of(self);
    if (FAILED(fake.failure)) return fake.failure;
    std::string call = std::to_string(kSlot);
    (take(fake, call, args, kValueOut), ...);
    fake.calls.push_back(call);
    return S_OK;
}

template <std::size_t kSlot, bool kValueOut, typename... Args>
hc::VtableEntry fake_entry(hc::Method<Args...>) {
    return reinterpret_cast<hc::VtableEntry>(&fake_method<kSlot, kValueOut, Args...>);
}

// Fills the slot of a method; kValueOut says that its VARIANT* is an out value.
template <auto kMethod, bool kValueOut = false>
inline void fill(FakeObject& fake) {
    fake.entries.at(kMethod.slot) = fake_entry<kMethod.slot, kValueOut>(kMethod);
}

struct FakeDocument : FakeObject {
    FakeDocument() : FakeObject(hc::document::kSlotCount, {hc::kIID_IEstDocument}) {
        namespace d = hc::document;
        fill<d::TableAt>(*this);
        fill<d::FileName, true>(*this);
        fill<d::TableIndex>(*this);
        fill<d::RequisitesTable>(*this);
        fill<d::MainTable>(*this);
        fill<d::TableList>(*this);
        fill<d::TableByNumber>(*this);
    }
};

struct FakeTable : FakeObject {
    FakeTable() : FakeObject(hc::table::kSlotCount, {hc::kIID_IQuarnOLETable}) {
        namespace t = hc::table;
        fill<t::Cursor>(*this);
        fill<t::Navigator>(*this);
        fill<t::ColumnName>(*this);
        fill<t::ColumnCount>(*this);
        fill<t::RowCount>(*this);
        fill<t::Evaluate, true>(*this);
        fill<t::ColumnIndex>(*this);
        fill<t::TableIndex>(*this);
        fill<t::Precision>(*this);
        fill<t::SetPrecision>(*this);
        fill<t::LinkedObject>(*this);
        fill<t::SetLinkedObject>(*this);
        fill<t::DefineColumns>(*this);
    }
};

struct FakeCursor : FakeObject {
    FakeCursor() : FakeObject(hc::cursor::kSlotCount, {hc::kIID_IDataCursor}) {
        namespace c = hc::cursor;
        fill<c::AppendRow>(*this);
        fill<c::CommitRow>(*this);
        fill<c::EndEdit>(*this);
        fill<c::ValueAt, true>(*this);
        fill<c::SetValueAt>(*this);
        fill<c::GoTo>(*this);
        fill<c::RowKind>(*this);
        fill<c::Level>(*this);
        fill<c::SetOption>(*this);
        fill<c::SetField>(*this);
        fill<c::FieldText, true>(*this);
        fill<c::FieldValue, true>(*this);
        fill<c::RecalcRow>(*this);
        fill<c::SetFields>(*this);
    }
};

struct FakeNavigator : FakeObject {
    FakeNavigator() : FakeObject(hc::navigator::kSlotCount, {hc::kIID_ISectionNavigator}) {
        fill<hc::navigator::SelectLevel>(*this);
        fill<hc::navigator::AddSection>(*this);
    }
};

struct FakeScratchBook : FakeObject {
    FakeScratchBook() : FakeObject(hc::scratch_book::kSlotCount, {hc::kIID_IScratchBook}) {
        fill<hc::scratch_book::OpenBookFile>(*this);
        fill<hc::scratch_book::AddTable>(*this);
        fill<hc::scratch_book::TableAt>(*this);
    }
};

struct FakeServer : FakeObject {
    FakeServer() : FakeObject(hc::server::kSlotCount, {hc::kIID_IQuarn2Server}) {
        fill<hc::server::NewBook>(*this);
        fill<hc::server::AcceptsBook>(*this);
    }
};

// A host error with its code and the system's text of the code.
inline void expect_host_error(const std::function<void()>& action, HRESULT code) {
    try {
        action();
        ADD_FAILURE() << "no EHostError";
    } catch (const estimate::EHostError& error) {
        EXPECT_EQ(error.HResult(), static_cast<std::int32_t>(code));
        EXPECT_EQ(std::string(error.what()), platform::com_error_message(code));
    }
}

inline void expect_host_error(const std::function<void()>& action, HRESULT code, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no EHostError";
    } catch (const estimate::EHostError& error) {
        EXPECT_EQ(error.HResult(), static_cast<std::int32_t>(code));
        EXPECT_EQ(std::string(error.what()), message);
    }
}

}  // namespace host_com_test
