// Any host object: the call record's slots and a table's linked object, queried for what they are.
#include "plugin/win32/com_adapters.hpp"
#include "plugin/win32/com_support.hpp"

namespace plugin::hostcom {

namespace {

// Answers only the two queries, each by QueryInterface for the matching IID and wrapping the
// result in the matching adapter.
class ComHostUnknown final : public estimate::IHostUnknown, public ComHostObject {
public:
    using ComHostObject::ComHostObject;

    std::shared_ptr<estimate::IEstDocument> QueryEstDocument() override {
        return wrap_document(query(kIID_IEstDocument).get());
    }
    std::shared_ptr<estimate::IQuarnOLETable> QueryTable() override {
        return wrap_table(query(kIID_IQuarnOLETable).get());
    }

private:
    // A failing QueryInterface (such as an unsupported IID) raises its HRESULT; a success that
    // leaves null raises E_POINTER. The reference it fills is released when the returned
    // ComReference dies, after the wrapper has taken its own.
    ComReference query(const IID& iid) const {
        ComReference result;
        check_host(unknown()->QueryInterface(iid, reinterpret_cast<void**>(result.put())));
        required(result);
        return result;
    }
};

}  // namespace

std::shared_ptr<estimate::IHostUnknown> wrap_host_object(IUnknown* object) {
    if (object == nullptr) return nullptr;
    return std::make_shared<ComHostUnknown>(object);
}

// A cross-cast from the interface to the ComHostObject base; objects not made by these adapters
// give nullptr. The pointer is borrowed, with no AddRef, and stays valid only while the adapter
// lives.
IUnknown* host_pointer(const estimate::IHostObject* object) {
    const auto* adapter = dynamic_cast<const ComHostObject*>(object);
    return adapter != nullptr ? adapter->unknown() : nullptr;
}

}  // namespace plugin::hostcom
