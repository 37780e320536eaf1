// The host's COM interfaces as its type library lays them out, for the two sides of the boundary on
// Windows: the adapters in this folder call the host's objects through their vtables at these slots, and
// the Windows test host fills its vtables from the same table. Slots 0-2 are IUnknown's and 3-6
// IDispatch's; every method returns an HRESULT and takes its out value last. Only the slots the plug-in
// calls are named; the host's other methods sit between them. Interface pointers cross as IUnknown* of
// the interface named (the host's vtables carry IUnknown at their start). Strings are BSTRs in UTF-16,
// numbers LONG, Booleans VARIANT_BOOL. The whole contract is written down in docs/com-boundary.md.
#pragma once

#include <cstddef>

#include "platform/com.hpp"

namespace plugin::hostcom {

// The identifiers the plug-in queries for. The host's type library is not part of this project; the
// host (or the test host) answers QueryInterface for these.
inline constexpr GUID kIID_IEstDocument = {
    0xfc6d8902, 0xea59, 0x4ea7, {0x86, 0xfd, 0xa7, 0x4e, 0x13, 0x56, 0xea, 0x4f}};
inline constexpr GUID kIID_IQuarnOLETable = {
    0xa730a985, 0x26ab, 0x4cdd, {0xaf, 0x71, 0xed, 0x04, 0x1c, 0xdf, 0xa0, 0xea}};
inline constexpr GUID kIID_IDataCursor = {
    0x3c1601c5, 0x60d6, 0x49ff, {0x90, 0xeb, 0xe1, 0xb2, 0x33, 0xfb, 0x12, 0xd1}};
inline constexpr GUID kIID_ISectionNavigator = {
    0x6d20f892, 0x58d4, 0x40c2, {0x96, 0x40, 0xf4, 0x81, 0x17, 0x2e, 0xa6, 0x63}};
inline constexpr GUID kIID_IScratchBook = {
    0x38c2a195, 0xd61f, 0x4879, {0xbe, 0x3a, 0xf2, 0x49, 0xd1, 0x39, 0x38, 0x85}};
inline constexpr GUID kIID_IQuarn2Server = {
    0x0763936b, 0x18a0, 0x4c3b, {0x95, 0x95, 0x59, 0x55, 0x73, 0xd9, 0x5a, 0x11}};

// A vtable entry of any signature; a slot is cast to its real signature only at the call.
using VtableEntry = void(STDMETHODCALLTYPE*)();

// One method of a host interface: its slot and its parameters after the object pointer.
template <typename... Args>
struct Method {
    std::size_t slot;
    using Function = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, Args...);
};

// Calls a method through the object's vtable.
template <typename... Args, typename... Actual>
HRESULT Call(IUnknown* object, Method<Args...> method, Actual&&... args) {
    const VtableEntry* vtable = *reinterpret_cast<const VtableEntry* const*>(object);
    auto function = reinterpret_cast<typename Method<Args...>::Function>(vtable[method.slot]);
    return function(object, static_cast<Args>(args)...);
}

// IEstDocument (derives from IEstBook and IBook).
namespace document {
inline constexpr Method<LONG, IUnknown**> TableAt{9};
inline constexpr Method<VARIANT*> FileName{24};
inline constexpr Method<BSTR, LONG*> TableIndex{31};
inline constexpr Method<IUnknown**> RequisitesTable{96};
inline constexpr Method<IUnknown**> MainTable{97};
inline constexpr Method<IUnknown**> TableList{102};
inline constexpr Method<LONG, IUnknown**> TableByNumber{105};
inline constexpr std::size_t kSlotCount = 106;
}  // namespace document

// IQuarnOLETable.
namespace table {
inline constexpr Method<IUnknown**> Cursor{8};
inline constexpr Method<IUnknown**> Navigator{9};
inline constexpr Method<LONG, LONG, BSTR*> ColumnName{10};  // part, column
inline constexpr Method<LONG, LONG*> ColumnCount{12};       // part
inline constexpr Method<LONG*> RowCount{14};
inline constexpr Method<BSTR, LONG, VARIANT*> Evaluate{33};  // expression, precision
inline constexpr Method<BSTR, LONG, LONG*> ColumnIndex{34};  // name, part
inline constexpr Method<LONG*> TableIndex{36};
inline constexpr Method<LONG, LONG, LONG*> Precision{48};  // part, column
inline constexpr Method<LONG, LONG, LONG> SetPrecision{49};
inline constexpr Method<IUnknown**> LinkedObject{58};  // none is a null pointer
inline constexpr Method<IUnknown*> SetLinkedObject{59};
inline constexpr Method<LONG, BSTR, BSTR, BSTR> DefineColumns{70};  // part, names, types, precisions
inline constexpr std::size_t kSlotCount = 71;
}  // namespace table

// IDataCursor.
namespace cursor {
inline constexpr Method<LONG> AppendRow{8};   // part
inline constexpr Method<LONG> CommitRow{10};  // source row
inline constexpr Method<> EndEdit{12};
inline constexpr Method<LONG, VARIANT*> ValueAt{15};     // column
inline constexpr Method<LONG, VARIANT*> SetValueAt{16};  // column, value (in)
inline constexpr Method<LONG> GoTo{18};
inline constexpr Method<LONG*> RowKind{20};
inline constexpr Method<LONG*> Level{21};
inline constexpr Method<LONG> SetOption{23};
inline constexpr Method<BSTR, VARIANT*> SetField{30};  // name, value (in)
inline constexpr Method<BSTR, VARIANT*> FieldText{34};
inline constexpr Method<BSTR, VARIANT*> FieldValue{38};
inline constexpr Method<> RecalcRow{55};
inline constexpr Method<BSTR, VARIANT*> SetFields{65};  // comma-separated names, value (in)
inline constexpr std::size_t kSlotCount = 66;
}  // namespace cursor

// The section navigator.
namespace navigator {
inline constexpr Method<LONG> SelectLevel{10};     // the level less one
inline constexpr Method<VARIANT*> AddSection{12};  // caption (in)
inline constexpr std::size_t kSlotCount = 13;
}  // namespace navigator

// The scratch book.
namespace scratch_book {
// file, text, mode, flag; out: 0 when opened, the host's error code otherwise.
inline constexpr Method<BSTR, BSTR, LONG, VARIANT_BOOL, LONG*> OpenBookFile{7};
inline constexpr Method<BSTR, LONG, LONG*> AddTable{8};  // name, part count; out: id
inline constexpr Method<LONG, IUnknown**> TableAt{9};
inline constexpr std::size_t kSlotCount = 10;
}  // namespace scratch_book

// The database server object "Quarn2.Quarn2Server".
namespace server {
inline constexpr Method<IUnknown**> NewBook{7};
inline constexpr Method<BSTR, VARIANT_BOOL*> AcceptsBook{26};
inline constexpr std::size_t kSlotCount = 27;
}  // namespace server

// The helper library Pathkeep.dll, loaded at run time. Each function returns a BSTR the caller frees
// with SysFreeString; a null BSTR is an empty text.
inline constexpr const char* kHelperLibraryName = "Pathkeep.dll";
using GetServerComputerNameFunction = BSTR(STDMETHODCALLTYPE*)();
using GetBooksPathFunction = BSTR(STDMETHODCALLTYPE*)();
using ExpandNetFileNameFunction = BSTR(STDMETHODCALLTYPE*)(BSTR file_name);

}  // namespace plugin::hostcom
