// The host's estimate document (IEstDocument) behind the C++ interface.
#include "plugin/win32/com_adapters.hpp"
#include "plugin/win32/com_support.hpp"

namespace plugin::hostcom {

namespace {

// Every table accessor goes through table(), so a null table from the host raises E_POINTER's
// error instead of yielding a null adapter.
class ComEstDocument final : public estimate::IEstDocument, public ComHostObject {
public:
    using ComHostObject::ComHostObject;

    std::shared_ptr<estimate::IQuarnOLETable> TableAt(int index) override {
        // The ComReference returned by call_for_object holds the host's out reference; the adapter
        // adds its own, and the temporary releases the host's at the end of the statement.
        return table(call_for_object(unknown(), document::TableAt, static_cast<LONG>(index)));
    }
    xls::Variant FileName() override { return call_for_value(unknown(), document::FileName); }
    // The name is converted from the code page to a UTF-16 BSTR that is freed when the method
    // returns.
    int TableIndex(std::string_view name) override {
        const OwnedBstr text(name);
        return call_for_long(unknown(), document::TableIndex, text.get());
    }
    std::shared_ptr<estimate::IQuarnOLETable> RequisitesTable() override {
        return table(call_for_object(unknown(), document::RequisitesTable));
    }
    std::shared_ptr<estimate::IQuarnOLETable> MainTable() override {
        return table(call_for_object(unknown(), document::MainTable));
    }
    std::shared_ptr<estimate::IQuarnOLETable> TableList() override {
        return table(call_for_object(unknown(), document::TableList));
    }
    std::shared_ptr<estimate::IQuarnOLETable> TableByNumber(int number) override {
        return table(call_for_object(unknown(), document::TableByNumber, static_cast<LONG>(number)));
    }

private:
    // required throws for a null object, so this never returns a null table.
    static std::shared_ptr<estimate::IQuarnOLETable> table(const ComReference& object) {
        return wrap_table(required(object));
    }
};

}  // namespace

std::shared_ptr<estimate::IEstDocument> wrap_document(IUnknown* object) {
    if (object == nullptr) return nullptr;
    return std::make_shared<ComEstDocument>(object);
}

}  // namespace plugin::hostcom
