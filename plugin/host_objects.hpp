// The call record the host passes to a handler, and the host objects its slots point to.
#pragma once

#include <cstddef>
#include <memory>

#include "estimate/host_interfaces.hpp"

namespace plugin {

// The host's call record: interface pointers in pointer-sized slots, at byte offsets 28 (document),
// 32 (table of the active act) and 44 (not used) in the 32-bit build.
struct THandlerCallRecord {
    void* Reserved[7];
    void* Document;
    void* ActTable;
    void* Reserved2[2];
    void* Unused;
};
static_assert(offsetof(THandlerCallRecord, Document) == 7 * sizeof(void*),
              "byte offset 28 in the 32-bit build");
static_assert(offsetof(THandlerCallRecord, ActTable) == 8 * sizeof(void*),
              "byte offset 32 in the 32-bit build");
static_assert(offsetof(THandlerCallRecord, Unused) == 11 * sizeof(void*),
              "byte offset 44 in the 32-bit build");

// The host object of a slot queried for IEstDocument; a failed query raises EHostError.
std::shared_ptr<estimate::IEstDocument> QueryEstDocument(void* object);
// The host object of a slot as a table.
std::shared_ptr<estimate::IQuarnOLETable> QueryTable(void* object);

}  // namespace plugin
