// The database server "Quarn2.Quarn2Server" and its scratch books behind the C++ interfaces.
#include "plugin/win32/com_adapters.hpp"
#include "plugin/win32/com_support.hpp"

namespace plugin::hostcom {

namespace {

class ComScratchBook final : public estimate::IScratchBook, public ComHostObject {
public:
    using ComHostObject::ComHostObject;

    // A failing HRESULT throws, while a failed open reported by the host comes back as a nonzero
    // out value, so callers check both.
    int OpenBookFile(std::string_view file, std::string_view text, int mode, bool flag) override {
        const OwnedBstr file_text(file);
        const OwnedBstr text_text(text);
        return call_for_long(unknown(), scratch_book::OpenBookFile, file_text.get(), text_text.get(),
                             static_cast<LONG>(mode), flag ? VARIANT_TRUE : VARIANT_FALSE);
    }
    // The returned id is what TableAt takes to reach the new table.
    int AddTable(std::string_view name, int part_count) override {
        const OwnedBstr text(name);
        return call_for_long(unknown(), scratch_book::AddTable, text.get(), static_cast<LONG>(part_count));
    }
    // A null table from the host raises E_POINTER's error.
    std::shared_ptr<estimate::IQuarnOLETable> TableAt(int id) override {
        return wrap_table(required(call_for_object(unknown(), scratch_book::TableAt, static_cast<LONG>(id))));
    }
};

class ComDatabaseServer final : public estimate::IDatabaseServer, public ComHostObject {
public:
    using ComHostObject::ComHostObject;

    // A null book from the host raises E_POINTER's error rather than returning null.
    std::shared_ptr<estimate::IScratchBook> NewBook() override {
        return wrap_scratch_book(required(call_for_object(unknown(), server::NewBook)));
    }
    // The file name is already UTF-16 and goes into the BSTR without code page conversion; any
    // nonzero out value counts as accepted, and accepted stays false unless the host writes it.
    bool AcceptsBook(std::u16string_view file_name) override {
        const OwnedBstr text(file_name);
        VARIANT_BOOL accepted = VARIANT_FALSE;
        check_host(Call(unknown(), server::AcceptsBook, text.get(), &accepted));
        return accepted != VARIANT_FALSE;
    }
};

}  // namespace

// A null object gives a null adapter; otherwise the adapter takes its own reference.
std::shared_ptr<estimate::IScratchBook> wrap_scratch_book(IUnknown* object) {
    if (object == nullptr) return nullptr;
    return std::make_shared<ComScratchBook>(object);
}

std::shared_ptr<estimate::IDatabaseServer> wrap_server(IUnknown* object) {
    if (object == nullptr) return nullptr;
    return std::make_shared<ComDatabaseServer>(object);
}

}  // namespace plugin::hostcom
