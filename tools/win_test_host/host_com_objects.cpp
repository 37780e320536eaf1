// The estimate document, the scratch book and the database server of the simulated host behind the
// vtables of IEstDocument, the scratch book and "Quarn2.Quarn2Server"; and a plain object that is none of
// them.
#include "tools/win_test_host/host_com_objects.hpp"

#include <utility>

#include "plugin/com_variant.hpp"

namespace win_test_host {
namespace {

namespace contract = plugin::hostcom;

// Forwards to MakeTable in host_com_tables.cpp. The result carries one reference, which Hand gives
// to the caller.
ComObject* table_object(std::shared_ptr<estimate::IQuarnOLETable> table, const std::string& name) {
    return MakeTable(std::move(table), name);
}

// Answers the document's identifier and IDispatch. Its host pointer keeps the document alive as
// long as any COM reference remains.
class DocumentObject final : public ComObject {
public:
    explicit DocumentObject(std::shared_ptr<estimate::IEstDocument> document)
        : ComObject(vtable(), {contract::kIID_IEstDocument, IID_IDispatch}, "document"),
          host(std::move(document)) {}

    std::shared_ptr<estimate::IEstDocument> host;

private:
    // Dereferences host without a check; MakeDocument is the only constructor call shown.
    static estimate::IEstDocument& of(IUnknown* self) { return *Self<DocumentObject>(self).host; }

    // Built once, on the first construction, and shared by every DocumentObject. The lambdas
    // capture nothing, so each one converts to the plain function pointer that Set stores.
    static const Vtable& vtable() {
        static const Vtable slots = [] {
            namespace d = contract::document;
            Vtable v(d::kSlotCount);
            // The name becomes "table at index 2" for index 2, because TableObject prefixes "table
            // ".
            v.Set(d::TableAt, [](IUnknown* self, LONG index, IUnknown** out) {
                return Guarded([&] {
                    Hand(out, table_object(of(self).TableAt(index), "at index " + std::to_string(index)));
                });
            });
            v.Set(d::FileName, [](IUnknown* self, VARIANT* out) {
                return Guarded([&] { ValueOut(out, of(self).FileName()); });
            });
            // The BSTR is converted to code page bytes before the host sees it.
            v.Set(d::TableIndex, [](IUnknown* self, BSTR name, LONG* out) {
                return Guarded([&] { NumberOut(out, of(self).TableIndex(TextOf(name))); });
            });
            v.Set(d::RequisitesTable, [](IUnknown* self, IUnknown** out) {
                return Guarded([&] { Hand(out, table_object(of(self).RequisitesTable(), "requisites")); });
            });
            v.Set(d::MainTable, [](IUnknown* self, IUnknown** out) {
                return Guarded([&] { Hand(out, table_object(of(self).MainTable(), "MAIN_TABLE")); });
            });
            v.Set(d::TableList, [](IUnknown* self, IUnknown** out) {
                return Guarded([&] { Hand(out, table_object(of(self).TableList(), "list")); });
            });
            v.Set(d::TableByNumber, [](IUnknown* self, LONG number, IUnknown** out) {
                return Guarded([&] {
                    Hand(out,
                         table_object(of(self).TableByNumber(number), "number " + std::to_string(number)));
                });
            });
            return v;
        }();
        return slots;
    }
};

// Answers the scratch book identifier and IDispatch, and forwards three slots to the host's book.
class ScratchBookObject final : public ComObject {
public:
    explicit ScratchBookObject(std::shared_ptr<estimate::IScratchBook> book)
        : ComObject(vtable(), {contract::kIID_IScratchBook, IID_IDispatch}, "scratch book"),
          host(std::move(book)) {}

    std::shared_ptr<estimate::IScratchBook> host;

private:
    static estimate::IScratchBook& of(IUnknown* self) { return *Self<ScratchBookObject>(self).host; }

    static const Vtable& vtable() {
        static const Vtable slots = [] {
            namespace b = contract::scratch_book;
            Vtable v(b::kSlotCount);
            // Any nonzero VARIANT_BOOL counts as true; VARIANT_TRUE itself is -1.
            v.Set(b::OpenBookFile,
                  [](IUnknown* self, BSTR file, BSTR text, LONG mode, VARIANT_BOOL flag, LONG* out) {
                      return Guarded([&] {
                          NumberOut(out, of(self).OpenBookFile(TextOf(file), TextOf(text), mode, flag != 0));
                      });
                  });
            v.Set(b::AddTable, [](IUnknown* self, BSTR name, LONG part_count, LONG* out) {
                return Guarded([&] { NumberOut(out, of(self).AddTable(TextOf(name), part_count)); });
            });
            // For example, id 5 gives the object name "table book table 5".
            v.Set(b::TableAt, [](IUnknown* self, LONG id, IUnknown** out) {
                return Guarded([&] {
                    Hand(out, table_object(of(self).TableAt(id), "book table " + std::to_string(id)));
                });
            });
            return v;
        }();
        return slots;
    }
};

// Answers the server identifier and IDispatch. NewBook makes a ScratchBookObject per call around
// the book the host returns.
class ServerObject final : public ComObject {
public:
    explicit ServerObject(std::shared_ptr<estimate::IDatabaseServer> server)
        : ComObject(vtable(), {contract::kIID_IQuarn2Server, IID_IDispatch}, "database server"),
          host(std::move(server)) {}

    std::shared_ptr<estimate::IDatabaseServer> host;

private:
    static estimate::IDatabaseServer& of(IUnknown* self) { return *Self<ServerObject>(self).host; }

    static const Vtable& vtable() {
        static const Vtable slots = [] {
            namespace s = contract::server;
            Vtable v(s::kSlotCount);
            // The new ScratchBookObject's creation reference goes to the caller. If out is null,
            // Hand releases it and the object is deleted.
            v.Set(s::NewBook, [](IUnknown* self, IUnknown** out) {
                return Guarded(
                    [&] { Hand(out, std::make_unique<ScratchBookObject>(of(self).NewBook()).release()); });
            });
            v.Set(s::AcceptsBook, [](IUnknown* self, BSTR file_name, VARIANT_BOOL* out) {
                // Passes the text as plugin::bstr_text gives it, without the code page conversion
                // TextOf applies.
                return Guarded([&] { BooleanOut(out, of(self).AcceptsBook(plugin::bstr_text(file_name))); });
            });
            return v;
        }();
        return slots;
    }
};

// Seven slots with only IUnknown working; its IDispatch slots answer E_NOTIMPL.
const Vtable& plain_vtable() {
    static const Vtable slots(7);
    return slots;
}

// Answers only IDispatch and IUnknown, so any query for a host interface gets E_NOINTERFACE.
class PlainObject final : public ComObject {
public:
    explicit PlainObject(const std::string& name) : ComObject(plain_vtable(), {IID_IDispatch}, name) {}
};

// Answered only by the test host's wrappers of host objects: the plug-in never asks for it.
constexpr IID kIID_WrappedHostObject = {
    0x2f8c5a10, 0x7d3e, 0x4b91, {0xa6, 0x0c, 0x1e, 0x95, 0x44, 0xd2, 0x7b, 0x38}};

// Listing kIID_WrappedHostObject lets HostObjectOf recognise a wrapper through QueryInterface.
// Reading an arbitrary pointer with Of would misread any object this host did not make.
class HostObjectWrapper final : public ComObject {
public:
    HostObjectWrapper(std::shared_ptr<estimate::IHostObject> object, const std::string& name)
        : ComObject(plain_vtable(), {IID_IDispatch, kIID_WrappedHostObject}, name), host(std::move(object)) {}

    std::shared_ptr<estimate::IHostObject> host;
};

}  // namespace

// make_unique then release: the raw pointer carries the creation reference, and ownership returns
// to Release when the count reaches zero.
ComObject* MakeDocument(std::shared_ptr<estimate::IEstDocument> document) {
    return std::make_unique<DocumentObject>(std::move(document)).release();
}

ComObject* MakeServer(std::shared_ptr<estimate::IDatabaseServer> server) {
    return std::make_unique<ServerObject>(std::move(server)).release();
}

ComObject* MakePlainObject(const std::string& name) {
    return std::make_unique<PlainObject>(name).release();
}

ComObject* MakeHostObject(std::shared_ptr<estimate::IHostObject> object, const std::string& name) {
    return std::make_unique<HostObjectWrapper>(std::move(object), name).release();
}

// Works on any IUnknown, foreign ones included, because only a HostObjectWrapper answers the
// identifier. The Self cast is therefore reached only for one. The shared pointer is copied before
// the reference QueryInterface added is released, so the host object outlives the wrapper.
std::shared_ptr<estimate::IHostObject> HostObjectOf(IUnknown* pointer) {
    void* wrapper = nullptr;
    if (pointer == nullptr || FAILED(pointer->QueryInterface(kIID_WrappedHostObject, &wrapper)))
        return nullptr;
    std::shared_ptr<estimate::IHostObject> object = Self<HostObjectWrapper>(pointer).host;
    static_cast<IUnknown*>(wrapper)->Release();
    return object;
}

}  // namespace win_test_host
