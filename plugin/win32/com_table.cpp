// The host's tables (IQuarnOLETable) behind the C++ interface.
#include "plugin/win32/com_adapters.hpp"
#include "plugin/win32/com_support.hpp"

namespace plugin::hostcom {

namespace {

// Each method casts ints to LONG, converts texts to BSTRs and raises EHostError for a failing
// HRESULT; only LinkedObject may return null.
class ComTable final : public estimate::IQuarnOLETable, public ComHostObject {
public:
    using ComHostObject::ComHostObject;

    // Cursor and navigator must exist: a null one from the host raises E_POINTER's error.
    std::shared_ptr<estimate::IDataCursor> Cursor() override {
        return wrap_cursor(required(call_for_object(unknown(), table::Cursor)));
    }
    std::shared_ptr<estimate::ISectionNavigator> Navigator() override {
        return wrap_navigator(required(call_for_object(unknown(), table::Navigator)));
    }
    // name.put() lets the host fill a BSTR that OwnedBstr then frees; bytes() converts it to the
    // code page, a null BSTR giving the empty text.
    std::string ColumnName(int part, int column) override {
        OwnedBstr name;
        check_host(Call(unknown(), table::ColumnName, static_cast<LONG>(part), static_cast<LONG>(column),
                        name.put()));
        return name.bytes();
    }
    int ColumnCount(int part) override {
        return call_for_long(unknown(), table::ColumnCount, static_cast<LONG>(part));
    }
    int RowCount() override { return call_for_long(unknown(), table::RowCount); }
    // The expression is converted from the code page to UTF-16; precision goes to the host
    // unchanged.
    xls::Variant Evaluate(std::string_view expression, int precision) override {
        const OwnedBstr text(expression);
        return call_for_value(unknown(), table::Evaluate, text.get(), static_cast<LONG>(precision));
    }
    int ColumnIndex(std::string_view name, int part) override {
        const OwnedBstr text(name);
        return call_for_long(unknown(), table::ColumnIndex, text.get(), static_cast<LONG>(part));
    }
    int TableIndex() override { return call_for_long(unknown(), table::TableIndex); }
    int Precision(int part, int column) override {
        return call_for_long(unknown(), table::Precision, static_cast<LONG>(part), static_cast<LONG>(column));
    }
    // No out value here, so the HRESULT is checked directly.
    void SetPrecision(int part, int column, int precision) override {
        check_host(Call(unknown(), table::SetPrecision, static_cast<LONG>(part), static_cast<LONG>(column),
                        static_cast<LONG>(precision)));
    }
    // None (a null pointer) while a pass over the table runs; any host object otherwise.
    std::shared_ptr<estimate::IHostObject> LinkedObject() override {
        // No required() here: a null pointer is a valid answer and becomes a null shared_ptr. The
        // temporary reference is released after the adapter has taken its own.
        return wrap_host_object(call_for_object(unknown(), table::LinkedObject).get());
    }
    // The host gets its own object back: an adapter is unwrapped, and only an adapter of a host object
    // can be linked, since the host cannot call into objects of ours.
    void SetLinkedObject(std::shared_ptr<estimate::IHostObject> object) override {
        // host_pointer gives nullptr both for no object and for a foreign one; the null test tells
        // them apart, so null clears the link while a foreign object raises E_INVALIDARG before
        // the host is called. object keeps the borrowed pointer alive through the call.
        IUnknown* linked = host_pointer(object.get());
        if (object != nullptr && linked == nullptr) raise_host_error(E_INVALIDARG);
        check_host(Call(unknown(), table::SetLinkedObject, linked));
    }
    void DefineColumns(int part, std::string_view names, std::string_view types,
                       std::string_view precisions) override {
        // Each of the three texts is converted separately; an empty one becomes a null BSTR, which
        // the host reads as empty text.
        const OwnedBstr names_text(names);
        const OwnedBstr types_text(types);
        const OwnedBstr precisions_text(precisions);
        check_host(Call(unknown(), table::DefineColumns, static_cast<LONG>(part), names_text.get(),
                        types_text.get(), precisions_text.get()));
    }
};

}  // namespace

// A null object gives a null adapter; otherwise the adapter takes its own reference.
std::shared_ptr<estimate::IQuarnOLETable> wrap_table(IUnknown* object) {
    if (object == nullptr) return nullptr;
    return std::make_shared<ComTable>(object);
}

}  // namespace plugin::hostcom
