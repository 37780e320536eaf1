// The result-table dispatcher and KS6_TABLE's creation.
#include "estimate/result_tables.hpp"

#include <array>
#include <stdexcept>

#include "estimate/ansi_text.hpp"
#include "estimate/book_catalogue.hpp"
#include "estimate/host_library.hpp"
#include "estimate/ks6_collection.hpp"
#include "estimate/ks6_table.hpp"
#include "platform/module.hpp"

namespace estimate {
namespace {

// The array is indexed by print-form kind. An empty entry, at kinds 0 and 13, means the kind
// creates no table, and kind 8 (kKS6ResultKind) is KS6_TABLE.
constexpr std::array<std::string_view, 15> kTableNames = {"",
                                                          "RES_TABLE",
                                                          "KS3_TABLE",
                                                          "MULTI_TABLE",
                                                          "GSNEST_TABLE",
                                                          "FORM5_TABLE",
                                                          "GSNESTTOTAL_TABLE",
                                                          "MSCBASE_TABLE",
                                                          "KS6_TABLE",
                                                          "FERBASE_TABLE",
                                                          "FERCOMPENS_TABLE",
                                                          "M29UN_TABLE",
                                                          "M29EX_TABLE",
                                                          "",
                                                          "PIRLABOURMRR_TABLE"};

// The process-wide references: set by CreateResultTableDefinition, dropped by ReleaseResultTables.
struct ResultTableState {
    // Holds the book of the result table; each CreateResultTableDefinition call replaces it, even
    // for kinds that create no table.
    std::shared_ptr<IScratchBook> scratch_book;
    std::shared_ptr<IQuarnOLETable> result_table;
};

ResultTableState& state() {
    static ResultTableState references;
    return references;
}

void check_kind(int kind) {
    // Kinds are checked against the table's size of 15, so only 0..14 pass; for any other kind
    // ResultTableName throws before the state is touched.
    if (kind < 0 || kind >= static_cast<int>(kTableNames.size())) {
        throw std::invalid_argument("Result table kind " + std::to_string(kind) + " is not one of 0..14");
    }
}

}  // namespace

std::string_view ResultTableName(int kind) {
    check_kind(kind);
    return kTableNames[static_cast<std::size_t>(kind)];
}

std::string OwnModuleFolder() {
    const std::string file = platform::own_module_file_name();
    // Only a backslash counts as a separator, and the result keeps it: "C:\Plugins\est.dll" gives
    // "C:\Plugins\". A name without one gives an empty folder, which leaves the bare scratch book
    // name.
    const std::size_t slash = file.find_last_of('\\');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::shared_ptr<IScratchBook> OpenScratchBook(std::string_view file, std::string_view text, int mode,
                                              bool flag) {
    std::shared_ptr<IScratchBook> book;
    // An exception while the server is reached and a null book both return nullptr, the same
    // answer as a file that does not open.
    try {
        book = CreateDatabaseServer()->NewBook();
    } catch (const std::exception&) {
        // The server not answering is reported by the caller as a book that did not open.
        return nullptr;
    }
    if (book == nullptr) return nullptr;
    const std::string expanded = host_library().ExpandNetFileName(file);
    // The host library expands the file name first; an OpenBookFile result of 0 counts as success,
    // and any other result drops the book.
    return book->OpenBookFile(expanded, text, mode, flag) == 0 ? book : nullptr;
}

void CreateResultTableDefinition(int kind) {
    const std::string_view name = ResultTableName(kind);
    const std::string path = OwnModuleFolder() + std::string(kScratchBookName);
    // The scratch book is reopened on every call and the old reference dropped, even for kinds
    // with an empty name; only after that is the result table cleared or created.
    state().scratch_book = OpenScratchBook(path, "", 65535, false);
    if (name.empty()) {
        state().result_table.reset();
        return;
    }
    const std::shared_ptr<IScratchBook>& book = state().scratch_book;
    if (book == nullptr) {
        // The host would fail on the missing book; say which file it was.
        throw EHostError(kEFail, ansi_text("Не удалось открыть временную книгу ") + path);
    }
    // Other kinds get the table without column definitions here; kind 8 defines both of its parts
    // from KS6ColumnLists before the table becomes current.
    const int id = book->AddTable(name, 2);
    if (kind == kKS6ResultKind) {
        const std::shared_ptr<IQuarnOLETable> table = book->TableAt(id);
        for (int part = 0; part < 2; ++part) {
            const ColumnLists lists = KS6ColumnLists(part);
            table->DefineColumns(part, lists.names, lists.types, lists.precisions);
        }
        table->Cursor()->SetOption(7);
    }
    // The reference is set only once the columns exist; if anything before this throws, the
    // previous result table reference stays while the scratch book has already been replaced.
    state().result_table = book->TableAt(id);
}

std::shared_ptr<IQuarnOLETable> BuildResultTable(const std::shared_ptr<IEstDocument>& document,
                                                 int act_table_number, int kind) {
    // The catalogue is ensured before the table is created, and CollectKS6 runs only after
    // CreateResultTableDefinition has made KS6_TABLE current.
    EnsureBookCatalogue();
    CreateResultTableDefinition(kind);
    if (kind == kKS6ResultKind) CollectKS6(document, act_table_number);
    return state().result_table;
}

void ReleaseResultTables() {
    // The table reference is dropped first, so the state never holds a table once its book has
    // been released.
    state().result_table.reset();
    state().scratch_book.reset();
}

const std::shared_ptr<IScratchBook>& CurrentScratchBook() {
    return state().scratch_book;
}

const std::shared_ptr<IQuarnOLETable>& CurrentResultTable() {
    return state().result_table;
}

}  // namespace estimate
