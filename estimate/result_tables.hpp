// The result-table dispatcher: the scratch book "$TmpBook.bkw" in the host's database server, the
// result table of a print-form kind in it, and the two process-wide references that keep them until the
// export command releases them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "estimate/host_interfaces.hpp"

namespace estimate {

inline constexpr int kKS6ResultKind = 8;
inline constexpr std::string_view kScratchBookName = "$TmpBook.bkw";

// The table name a kind creates; empty for kinds 0 and 13, which create none.
std::string_view ResultTableName(int kind);

// Creates and fills the result table of the kind; returns the current result table (empty for kinds
// that create none). Kind 8 fills KS6_TABLE from the document and the active act's table number.
std::shared_ptr<IQuarnOLETable> BuildResultTable(const std::shared_ptr<IEstDocument>& document,
                                                 int act_table_number, int kind);

// Opens the scratch book beside the plug-in library and creates the table of the kind in it.
void CreateResultTableDefinition(int kind);

// Empties the current result table reference, then the scratch book reference.
void ReleaseResultTables();

// A book of the database server opened on a file; nothing when the server cannot be reached or the
// file does not open.
std::shared_ptr<IScratchBook> OpenScratchBook(std::string_view file, std::string_view text, int mode,
                                              bool flag);

// The process-wide references.
const std::shared_ptr<IScratchBook>& CurrentScratchBook();
const std::shared_ptr<IQuarnOLETable>& CurrentResultTable();

// The folder of the plug-in library's own file, with its trailing backslash.
std::string OwnModuleFolder();

}  // namespace estimate
