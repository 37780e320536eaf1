// The simulated document, its query objects, the database server, scratch books and helper library.
#include "host/host_document.hpp"

#include <algorithm>

#include "platform/code_page.hpp"
#include "platform/directory.hpp"

namespace host {
namespace {

using estimate::EHostError;

// Only ASCII letters are raised, so code page bytes above 127 are left as they are and compare by
// exact value.
std::string upper_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

HostDocument::HostDocument(std::string file_name, std::shared_ptr<HostTable> main,
                           std::vector<std::shared_ptr<HostTable>> acts,
                           std::shared_ptr<HostTable> table_list, std::shared_ptr<HostTable> requisites)
    : file_name_(std::move(file_name)),
      main_(std::move(main)),
      acts_(std::move(acts)),
      table_list_(std::move(table_list)),
      requisites_(std::move(requisites)) {}

// The index is turned into a table number first: index 14 is number 2, the main table, and index
// 15 is the first act. The last valid index is 14 plus the number of acts.
std::shared_ptr<estimate::IQuarnOLETable> HostDocument::TableAt(int index) {
    const int number = index - kTableIndexOffset;
    if (number < kMainTableNumber || number > kMainTableNumber + static_cast<int>(acts_.size())) {
        throw EHostError(estimate::kDispEBadIndex, "There is no table with index " + std::to_string(index));
    }
    return TableByNumber(number);
}

// The stored name is held in code page bytes and is returned as a UTF-16 OLE string.
xls::Variant HostDocument::FileName() {
    return xls::Variant::FromOleStr(platform::to_utf16(platform::ansi_code_page(), file_name_));
}

int HostDocument::TableIndex(std::string_view name) {
    // "MAIN_TABLE" is the only name known; it gives index 14. Any other name raises an
    // unknown-name error.
    if (name == "MAIN_TABLE") return kMainTableNumber + kTableIndexOffset;
    throw EHostError(estimate::kDispEUnknownName, "There is no table named \"" + std::string(name) + "\"");
}

std::shared_ptr<estimate::IQuarnOLETable> HostDocument::TableByNumber(int number) {
    if (number == kMainTableNumber) return main_;
    if (number > kMainTableNumber && number <= kMainTableNumber + static_cast<int>(acts_.size())) {
        // Act tables follow the main table's number: number 3 is acts_[0].
        return acts_[static_cast<std::size_t>(number - kMainTableNumber - 1)];
    }
    throw EHostError(estimate::kDispEBadIndex, "There is no table number " + std::to_string(number));
}

std::shared_ptr<estimate::IEstDocument> HostObjectRef::QueryEstDocument() {
    // A failed cast is reported as an unsupported interface, so a plain object in a slot raises
    // instead of giving null.
    auto document = std::dynamic_pointer_cast<estimate::IEstDocument>(object_);
    if (document == nullptr) throw EHostError(estimate::kENoInterface, "Interface not supported");
    return document;
}

std::shared_ptr<estimate::IQuarnOLETable> HostObjectRef::QueryTable() {
    auto table = std::dynamic_pointer_cast<estimate::IQuarnOLETable>(object_);
    if (table == nullptr) throw EHostError(estimate::kENoInterface, "Interface not supported");
    return table;
}

// The text, mode and flag are ignored. The folder is the text before the last "\":
// "C:\Books\a.xls" checks "C:\Books", and a name without "\" checks ".". Success records the file,
// which AddTable requires.
int HostScratchBook::OpenBookFile(std::string_view file, std::string_view, int, bool) {
    // The server creates the book file when its folder exists; code 3 is "path not found".
    const std::size_t slash = file.find_last_of('\\');
    const std::string folder(slash == std::string_view::npos ? std::string_view(".") : file.substr(0, slash));
    if (!folder.empty() && !platform::directory_exists(folder)) return 3;
    opened_file_ = std::string(file);
    return 0;
}

int HostScratchBook::AddTable(std::string_view name, int part_count) {
    if (opened_file_.empty()) throw EHostError(estimate::kEFail, "The book has no open file");
    if (part_count != 2) {
        throw EHostError(estimate::kEInvalidArg, "A table has 2 parts, not " + std::to_string(part_count));
    }
    // Ids start at 1 and follow the order of addition; TableAt takes these ids.
    tables_.push_back(std::make_shared<HostTable>(std::string(name), 0));
    return static_cast<int>(tables_.size());
}

std::shared_ptr<estimate::IQuarnOLETable> HostScratchBook::TableAt(int id) {
    if (id < 1 || id > static_cast<int>(tables_.size())) {
        throw EHostError(estimate::kDispEBadIndex,
                         "There is no table " + std::to_string(id) + " in the book");
    }
    return tables_[static_cast<std::size_t>(id - 1)];
}

// The server keeps every book it made, so Books() shows them afterwards.
std::shared_ptr<estimate::IScratchBook> HostServer::NewBook() {
    books_.push_back(std::make_shared<HostScratchBook>());
    return books_.back();
}

// The name is compared in code page bytes with ASCII letters in any case; a name in rejected_books
// is refused and any other is accepted.
bool HostServer::AcceptsBook(std::u16string_view file_name) {
    const std::string name = upper_ascii(platform::from_utf16(platform::ansi_code_page(), file_name));
    return std::none_of(environment_.rejected_books.begin(), environment_.rejected_books.end(),
                        [&](const std::string& rejected) { return upper_ascii(rejected) == name; });
}

std::shared_ptr<estimate::IDatabaseServer> HostLibrary::CreateServerObject(std::string_view class_name,
                                                                           std::string_view computer) {
    if (class_name != estimate::kServerClassName) {
        throw EHostError(static_cast<std::int32_t>(0x80040154u), "Class not registered");
    }
    // The computer name must match server_computer exactly, letter case included.
    if (!environment_.server_available || computer != environment_.server_computer) {
        throw EHostError(estimate::kRpcEServerUnavailable, "The RPC server is unavailable");
    }
    // Only successful calls are counted. Each server stores its own copy of the environment, so
    // later changes through Environment() reach only servers created afterwards.
    ++servers_created_;
    last_server_ = std::make_shared<HostServer>(environment_);
    return last_server_;
}

}  // namespace host
