// The simulated host's objects (host/) behind COM interfaces as the host's type library lays them out:
// the estimate document, tables, cursors, section navigators, scratch books and the database server.
// Each call returns a new object with one reference for the caller.
#pragma once

#include <memory>
#include <string>

#include "estimate/host_interfaces.hpp"
#include "tools/win_test_host/com_object.hpp"

namespace win_test_host {

// The document answers IEstDocument, IDispatch and IUnknown.
ComObject* MakeDocument(std::shared_ptr<estimate::IEstDocument> document);
ComObject* MakeTable(std::shared_ptr<estimate::IQuarnOLETable> table, const std::string& name);
ComObject* MakeServer(std::shared_ptr<estimate::IDatabaseServer> server);
// An object of another kind: it answers IDispatch and IUnknown only.
ComObject* MakePlainObject(const std::string& name);
// A host object of no interface the plug-in knows (a table's linked object), behind a plain COM object
// that gives the host its own object back when the plug-in returns it (HostObjectOf).
ComObject* MakeHostObject(std::shared_ptr<estimate::IHostObject> object, const std::string& name);
// The host object behind a COM object made by MakeHostObject, else nullptr.
std::shared_ptr<estimate::IHostObject> HostObjectOf(IUnknown* pointer);

}  // namespace win_test_host
