// The host's COM objects as the C++ host interfaces of estimate/: each adapter takes a reference of its
// own to the object it is given (the caller keeps its own) and releases it when the last shared owner
// lets go. Every method calls the slot of host_com.hpp, converts the arguments (code page texts to
// BSTRs, xls::Variant to VARIANT, bool to VARIANT_BOOL), frees what the host returns, and raises
// estimate::EHostError for a failing HRESULT. A null object gives a null adapter.
#pragma once

#include <memory>

#include "estimate/host_interfaces.hpp"
#include "platform/com.hpp"

namespace plugin::hostcom {

std::shared_ptr<estimate::IEstDocument> wrap_document(IUnknown* object);
std::shared_ptr<estimate::IQuarnOLETable> wrap_table(IUnknown* object);
std::shared_ptr<estimate::IDataCursor> wrap_cursor(IUnknown* object);
std::shared_ptr<estimate::ISectionNavigator> wrap_navigator(IUnknown* object);
std::shared_ptr<estimate::IScratchBook> wrap_scratch_book(IUnknown* object);
std::shared_ptr<estimate::IDatabaseServer> wrap_server(IUnknown* object);
// Any host object, such as a table's linked object or a slot of the call record: it can be queried
// for the estimate document or a table.
std::shared_ptr<estimate::IHostUnknown> wrap_host_object(IUnknown* object);

// The host's own pointer behind an adapter of this folder; nullptr for a null object or one that is
// not an adapter of a host object.
IUnknown* host_pointer(const estimate::IHostObject* object);

}  // namespace plugin::hostcom
