// The simulated host puts its own host objects into the call record's slots.
#include "plugin/host_objects.hpp"

namespace plugin {
namespace {

estimate::IHostUnknown& host_object(void* object) {
    if (object == nullptr)
        throw estimate::EHostError(static_cast<std::int32_t>(0x80004003u), "Invalid pointer");
    return *static_cast<estimate::IHostUnknown*>(object);
}

}  // namespace

std::shared_ptr<estimate::IEstDocument> QueryEstDocument(void* object) {
    return host_object(object).QueryEstDocument();
}

std::shared_ptr<estimate::IQuarnOLETable> QueryTable(void* object) {
    return host_object(object).QueryTable();
}

}  // namespace plugin
