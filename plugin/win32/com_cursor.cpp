// The host's data cursors (IDataCursor) and section navigators behind the C++ interfaces.
#include "plugin/win32/com_adapters.hpp"
#include "plugin/win32/com_support.hpp"

namespace plugin::hostcom {

namespace {

// A value the host only reads: a VARIANT of ours, cleared after the call.
class InValue {
public:
    // to_com fills the VARIANT owned by value_, and get() hands out a pointer into it, valid only
    // while this InValue lives.
    explicit InValue(const xls::Variant& value) { to_com(value, *value_.get()); }
    VARIANT* get() { return value_.get(); }

private:
    OwnedVariant value_;
};

// Each method casts its int arguments to LONG, calls the cursor slot and lets check_host turn a
// failing HRESULT into estimate::EHostError, so a method either completes or throws.
class ComDataCursor final : public estimate::IDataCursor, public ComHostObject {
public:
    using ComHostObject::ComHostObject;

    // part selects which part of the table receives the new row.
    void AppendRow(int part) override {
        check_host(Call(unknown(), cursor::AppendRow, static_cast<LONG>(part)));
    }
    // source_row is passed to the host unchanged as the row to commit from.
    void CommitRow(int source_row) override {
        check_host(Call(unknown(), cursor::CommitRow, static_cast<LONG>(source_row)));
    }
    void EndEdit() override { check_host(Call(unknown(), cursor::EndEdit)); }
    // call_for_value owns the out VARIANT, converts it with from_com and clears it, so the caller
    // gets only the xls::Variant.
    xls::Variant ValueAt(int column) override {
        return call_for_value(unknown(), cursor::ValueAt, static_cast<LONG>(column));
    }
    void SetValueAt(int column, const xls::Variant& value) override {
        InValue in(value);
        check_host(Call(unknown(), cursor::SetValueAt, static_cast<LONG>(column), in.get()));
    }
    void GoTo(int row) override { check_host(Call(unknown(), cursor::GoTo, static_cast<LONG>(row))); }
    // The host's LONG out value comes back narrowed to int.
    int RowKind() override { return call_for_long(unknown(), cursor::RowKind); }
    int Level() override { return call_for_long(unknown(), cursor::Level); }
    void SetOption(int option) override {
        check_host(Call(unknown(), cursor::SetOption, static_cast<LONG>(option)));
    }
    // The name BSTR and the value are both built before the call and both freed after it returns.
    void SetField(std::string_view name, const xls::Variant& value) override {
        const OwnedBstr text(name);
        InValue in(value);
        check_host(Call(unknown(), cursor::SetField, text.get(), in.get()));
    }
    // FieldText and FieldValue differ only in their slot (34 and 38); both pass the name as a BSTR
    // and return the out VARIANT as an xls::Variant.
    xls::Variant FieldText(std::string_view name) override {
        const OwnedBstr text(name);
        return call_for_value(unknown(), cursor::FieldText, text.get());
    }
    xls::Variant FieldValue(std::string_view name) override {
        const OwnedBstr text(name);
        return call_for_value(unknown(), cursor::FieldValue, text.get());
    }
    void RecalcRow() override { check_host(Call(unknown(), cursor::RecalcRow)); }
    // names travels as one BSTR, a comma-separated list for the host to split; nothing is split
    // here.
    void SetFields(std::string_view names, const xls::Variant& value) override {
        const OwnedBstr text(names);
        InValue in(value);
        check_host(Call(unknown(), cursor::SetFields, text.get(), in.get()));
    }
};

class ComSectionNavigator final : public estimate::ISectionNavigator, public ComHostObject {
public:
    using ComHostObject::ComHostObject;

    // level reaches the slot unchanged; the slot takes the level less one, so that offset is left
    // to the caller.
    void SelectLevel(int level) override {
        check_host(Call(unknown(), navigator::SelectLevel, static_cast<LONG>(level)));
    }
    void AddSection(const xls::Variant& caption) override {
        InValue in(caption);
        check_host(Call(unknown(), navigator::AddSection, in.get()));
    }
};

}  // namespace

// A null object gives a null adapter; otherwise the adapter takes its own reference, and the
// caller still releases its one.
std::shared_ptr<estimate::IDataCursor> wrap_cursor(IUnknown* object) {
    if (object == nullptr) return nullptr;
    return std::make_shared<ComDataCursor>(object);
}

std::shared_ptr<estimate::ISectionNavigator> wrap_navigator(IUnknown* object) {
    if (object == nullptr) return nullptr;
    return std::make_shared<ComSectionNavigator>(object);
}

}  // namespace plugin::hostcom
