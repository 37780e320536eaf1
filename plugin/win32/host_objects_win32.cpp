// The call record's slots on Windows: interface pointers of the host's COM objects, which the
// adapters of this folder wrap.
#include "plugin/host_objects.hpp"
#include "plugin/win32/com_adapters.hpp"
#include "plugin/win32/com_support.hpp"

namespace plugin {

namespace {

IUnknown* host_object(void* object) {
    if (object == nullptr) hostcom::raise_host_error(E_POINTER);
    return static_cast<IUnknown*>(object);
}

}  // namespace

std::shared_ptr<estimate::IEstDocument> QueryEstDocument(void* object) {
    return hostcom::wrap_host_object(host_object(object))->QueryEstDocument();
}

// The slot of the active act holds the table's own interface pointer: it is wrapped, not queried.
std::shared_ptr<estimate::IQuarnOLETable> QueryTable(void* object) {
    return hostcom::wrap_table(host_object(object));
}

}  // namespace plugin
