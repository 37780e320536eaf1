// Tables, cursors and section navigators of the simulated host behind the vtables of IQuarnOLETable,
// IDataCursor and the section navigator.
#include <utility>

#include "plugin/com_variant.hpp"
#include "tools/win_test_host/host_com_objects.hpp"

namespace win_test_host {
namespace {

namespace contract = plugin::hostcom;

// Its name is "navigator of " plus the table name, for example "navigator of requisites".
class NavigatorObject final : public ComObject {
public:
    explicit NavigatorObject(std::shared_ptr<estimate::ISectionNavigator> navigator, const std::string& name)
        : ComObject(vtable(), {contract::kIID_ISectionNavigator, IID_IDispatch}, "navigator of " + name),
          host(std::move(navigator)) {}

    std::shared_ptr<estimate::ISectionNavigator> host;

private:
    // One vtable, built on first construction and shared by every navigator.
    static const Vtable& vtable() {
        static const Vtable slots = [] {
            namespace n = contract::navigator;
            Vtable v(n::kSlotCount);
            v.Set(n::SelectLevel, [](IUnknown* self, LONG level) {
                return Guarded([&] { Self<NavigatorObject>(self).host->SelectLevel(level); });
            });
            // ValueIn raises E_POINTER for a null caption before the host is called.
            v.Set(n::AddSection, [](IUnknown* self, VARIANT* caption) {
                return Guarded([&] { Self<NavigatorObject>(self).host->AddSection(ValueIn(caption)); });
            });
            return v;
        }();
        return slots;
    }
};

// Each object wraps its own shared pointer to the host cursor, so its state lives in the host
// object, not here.
class CursorObject final : public ComObject {
public:
    explicit CursorObject(std::shared_ptr<estimate::IDataCursor> cursor, const std::string& name)
        : ComObject(vtable(), {contract::kIID_IDataCursor, IID_IDispatch}, "cursor of " + name),
          host(std::move(cursor)) {}

    std::shared_ptr<estimate::IDataCursor> host;

private:
    // Dereferences host without a check; the shown constructions come from TableObject's Cursor
    // slot.
    static estimate::IDataCursor& of(IUnknown* self) { return *Self<CursorObject>(self).host; }

    static const Vtable& vtable() {
        static const Vtable slots = [] {
            namespace c = contract::cursor;
            Vtable v(c::kSlotCount);
            // Row, part and option numbers reach the host as they are, with no range check in this
            // layer.
            v.Set(c::AppendRow,
                  [](IUnknown* self, LONG part) { return Guarded([&] { of(self).AppendRow(part); }); });
            v.Set(c::CommitRow,
                  [](IUnknown* self, LONG row) { return Guarded([&] { of(self).CommitRow(row); }); });
            v.Set(c::EndEdit, [](IUnknown* self) { return Guarded([&] { of(self).EndEdit(); }); });
            // ValueOut initialises out before filling it, so the caller's old VARIANT contents are
            // never read.
            v.Set(c::ValueAt, [](IUnknown* self, LONG column, VARIANT* out) {
                return Guarded([&] { ValueOut(out, of(self).ValueAt(column)); });
            });
            v.Set(c::SetValueAt, [](IUnknown* self, LONG column, VARIANT* value) {
                return Guarded([&] { of(self).SetValueAt(column, ValueIn(value)); });
            });
            v.Set(c::GoTo, [](IUnknown* self, LONG row) { return Guarded([&] { of(self).GoTo(row); }); });
            v.Set(c::RowKind, [](IUnknown* self, LONG* out) {
                return Guarded([&] { NumberOut(out, of(self).RowKind()); });
            });
            v.Set(c::Level, [](IUnknown* self, LONG* out) {
                return Guarded([&] { NumberOut(out, of(self).Level()); });
            });
            v.Set(c::SetOption,
                  [](IUnknown* self, LONG option) { return Guarded([&] { of(self).SetOption(option); }); });
            // The field name is converted to code page bytes and the value to an xls::Variant; a
            // null value pointer raises E_POINTER.
            v.Set(c::SetField, [](IUnknown* self, BSTR name, VARIANT* value) {
                return Guarded([&] { of(self).SetField(TextOf(name), ValueIn(value)); });
            });
            v.Set(c::FieldText, [](IUnknown* self, BSTR name, VARIANT* out) {
                return Guarded([&] { ValueOut(out, of(self).FieldText(TextOf(name))); });
            });
            v.Set(c::FieldValue, [](IUnknown* self, BSTR name, VARIANT* out) {
                return Guarded([&] { ValueOut(out, of(self).FieldValue(TextOf(name))); });
            });
            v.Set(c::RecalcRow, [](IUnknown* self) { return Guarded([&] { of(self).RecalcRow(); }); });
            // One BSTR carries all the names; it is converted as a whole and handed to the host
            // unsplit.
            v.Set(c::SetFields, [](IUnknown* self, BSTR names, VARIANT* value) {
                return Guarded([&] { of(self).SetFields(TextOf(names), ValueIn(value)); });
            });
            return v;
        }();
        return slots;
    }
};

// A COM object the plug-in stored as a table's linked object: the table holds a reference to it.
class LinkedComObject final : public estimate::IHostObject {
public:
    // object must be non-null, because AddRef dereferences it; SetLinkedObject only makes one for
    // a non-null pointer.
    explicit LinkedComObject(IUnknown* object) : object_(object) { object_->AddRef(); }
    ~LinkedComObject() override { object_->Release(); }
    LinkedComObject(const LinkedComObject&) = delete;
    LinkedComObject& operator=(const LinkedComObject&) = delete;
    IUnknown* Get() const { return object_; }

private:
    IUnknown* object_;
};

// table_name is kept apart from Name(), which reads "table X". This lets cursors and navigators
// use the bare name: "requisites" gives "table requisites" but "cursor of requisites".
class TableObject final : public ComObject {
public:
    TableObject(std::shared_ptr<estimate::IQuarnOLETable> table, std::string name)
        : ComObject(vtable(), {contract::kIID_IQuarnOLETable, IID_IDispatch}, "table " + name),
          host(std::move(table)),
          table_name(std::move(name)) {}

    std::shared_ptr<estimate::IQuarnOLETable> host;
    std::string table_name;

private:
    static estimate::IQuarnOLETable& of(IUnknown* self) { return *Self<TableObject>(self).host; }
    static const std::string& name_of(IUnknown* self) { return Self<TableObject>(self).table_name; }

    // Three cases. No linked object hands back nullptr. A COM object the plug-in stored comes back
    // as the same pointer with a new reference. Any other host object gets a fresh wrapper on each
    // call, which HostObjectOf unwraps.
    static void linked_object(IUnknown* self, IUnknown** out) {
        const std::shared_ptr<estimate::IHostObject> linked = of(self).LinkedObject();
        if (linked == nullptr) {
            Hand(out, nullptr);
        } else if (const auto com = std::dynamic_pointer_cast<LinkedComObject>(linked)) {
            HandInterface(out, com->Get());
        } else {
            Hand(out, MakeHostObject(linked, "object linked to " + name_of(self)));
        }
    }

    static const Vtable& vtable() {
        static const Vtable slots = [] {
            namespace t = contract::table;
            Vtable v(t::kSlotCount);
            // A new CursorObject is made on every call, and each holds its own shared pointer from
            // the host.
            v.Set(t::Cursor, [](IUnknown* self, IUnknown** out) {
                return Guarded([&] {
                    Hand(out, std::make_unique<CursorObject>(of(self).Cursor(), name_of(self)).release());
                });
            });
            v.Set(t::Navigator, [](IUnknown* self, IUnknown** out) {
                return Guarded([&] {
                    Hand(out,
                         std::make_unique<NavigatorObject>(of(self).Navigator(), name_of(self)).release());
                });
            });
            // TextOut allocates a new BSTR, which the caller then owns.
            v.Set(t::ColumnName, [](IUnknown* self, LONG part, LONG column, BSTR* out) {
                return Guarded([&] { TextOut(out, of(self).ColumnName(part, column)); });
            });
            v.Set(t::ColumnCount, [](IUnknown* self, LONG part, LONG* out) {
                return Guarded([&] { NumberOut(out, of(self).ColumnCount(part)); });
            });
            v.Set(t::RowCount, [](IUnknown* self, LONG* out) {
                return Guarded([&] { NumberOut(out, of(self).RowCount()); });
            });
            // The expression is converted to code page bytes, and precision is passed unchanged to
            // the host.
            v.Set(t::Evaluate, [](IUnknown* self, BSTR expression, LONG precision, VARIANT* out) {
                return Guarded([&] { ValueOut(out, of(self).Evaluate(TextOf(expression), precision)); });
            });
            v.Set(t::ColumnIndex, [](IUnknown* self, BSTR name, LONG part, LONG* out) {
                return Guarded([&] { NumberOut(out, of(self).ColumnIndex(TextOf(name), part)); });
            });
            v.Set(t::TableIndex, [](IUnknown* self, LONG* out) {
                return Guarded([&] { NumberOut(out, of(self).TableIndex()); });
            });
            v.Set(t::Precision, [](IUnknown* self, LONG part, LONG column, LONG* out) {
                return Guarded([&] { NumberOut(out, of(self).Precision(part, column)); });
            });
            v.Set(t::SetPrecision, [](IUnknown* self, LONG part, LONG column, LONG precision) {
                return Guarded([&] { of(self).SetPrecision(part, column, precision); });
            });
            v.Set(t::LinkedObject,
                  [](IUnknown* self, IUnknown** out) { return Guarded([&] { linked_object(self, out); }); });
            // A null object leaves linked null, which clears the link. A wrapper gives back the
            // original host object, so a round trip stacks no wrappers. Any other object is stored
            // inside a LinkedComObject, which keeps a reference to it.
            v.Set(t::SetLinkedObject, [](IUnknown* self, IUnknown* object) {
                return Guarded([&] {
                    // The host's own object given back is stored as itself, not as a new COM reference.
                    std::shared_ptr<estimate::IHostObject> linked = HostObjectOf(object);
                    if (linked == nullptr && object != nullptr)
                        linked = std::make_shared<LinkedComObject>(object);
                    of(self).SetLinkedObject(std::move(linked));
                });
            });
            // All three BSTRs are converted to code page bytes and passed unsplit to the host.
            v.Set(t::DefineColumns, [](IUnknown* self, LONG part, BSTR names, BSTR types, BSTR precisions) {
                return Guarded(
                    [&] { of(self).DefineColumns(part, TextOf(names), TextOf(types), TextOf(precisions)); });
            });
            return v;
        }();
        return slots;
    }
};

}  // namespace

// Called by the document and scratch book slots. The returned object carries one reference.
ComObject* MakeTable(std::shared_ptr<estimate::IQuarnOLETable> table, const std::string& name) {
    return std::make_unique<TableObject>(std::move(table), name).release();
}

}  // namespace win_test_host
