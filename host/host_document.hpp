// The simulated estimate document, the objects the call record points to, and the host's database
// server, scratch books and helper library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "estimate/host_interfaces.hpp"
#include "estimate/host_library.hpp"
#include "host/host_table.hpp"

namespace host {

// Table indexes follow table numbers: the table numbered k has the index k + 12.
inline constexpr int kTableIndexOffset = 12;
inline constexpr int kMainTableNumber = 2;

class HostDocument final : public estimate::IEstDocument {
public:
    HostDocument(std::string file_name, std::shared_ptr<HostTable> main,
                 std::vector<std::shared_ptr<HostTable>> acts, std::shared_ptr<HostTable> table_list,
                 std::shared_ptr<HostTable> requisites);

    const std::shared_ptr<HostTable>& Main() const { return main_; }
    const std::vector<std::shared_ptr<HostTable>>& Acts() const { return acts_; }
    const std::shared_ptr<HostTable>& List() const { return table_list_; }
    // The document's file (a system path); the workbook goes beside it.
    const std::string& FileNameText() const { return file_name_; }
    void SetFileName(std::string file_name) { file_name_ = std::move(file_name); }

    std::shared_ptr<estimate::IQuarnOLETable> TableAt(int index) override;
    xls::Variant FileName() override;
    int TableIndex(std::string_view name) override;
    std::shared_ptr<estimate::IQuarnOLETable> RequisitesTable() override { return requisites_; }
    std::shared_ptr<estimate::IQuarnOLETable> MainTable() override { return main_; }
    std::shared_ptr<estimate::IQuarnOLETable> TableList() override { return table_list_; }
    std::shared_ptr<estimate::IQuarnOLETable> TableByNumber(int number) override;

private:
    std::string file_name_;
    std::shared_ptr<HostTable> main_;
    std::vector<std::shared_ptr<HostTable>> acts_;
    std::shared_ptr<HostTable> table_list_;
    std::shared_ptr<HostTable> requisites_;
};

// What a slot of the call record points to: the interfaces its object supports are found by query.
class HostObjectRef final : public estimate::IHostUnknown {
public:
    explicit HostObjectRef(std::shared_ptr<estimate::IHostObject> object) : object_(std::move(object)) {}
    std::shared_ptr<estimate::IEstDocument> QueryEstDocument() override;
    std::shared_ptr<estimate::IQuarnOLETable> QueryTable() override;

private:
    std::shared_ptr<estimate::IHostObject> object_;
};

// An object that is neither a document nor a table (a document kind the handler does not serve).
class HostPlainObject final : public estimate::IHostObject {};

// The host's environment: the server computer, the books folder, what the server accepts.
struct HostEnvironment {
    std::string server_computer;
    std::string books_path;                   // a system path
    bool server_available = true;             // false: creating the server object fails
    std::vector<std::string> rejected_books;  // book file names the server refuses (any case)
};

class HostScratchBook final : public estimate::IScratchBook {
public:
    int OpenBookFile(std::string_view file, std::string_view text, int mode, bool flag) override;
    int AddTable(std::string_view name, int part_count) override;
    std::shared_ptr<estimate::IQuarnOLETable> TableAt(int id) override;

    const std::string& OpenedFile() const { return opened_file_; }

private:
    std::string opened_file_;
    std::vector<std::shared_ptr<HostTable>> tables_;
};

class HostServer final : public estimate::IDatabaseServer {
public:
    explicit HostServer(const HostEnvironment& environment) : environment_(environment) {}
    std::shared_ptr<estimate::IScratchBook> NewBook() override;
    bool AcceptsBook(std::u16string_view file_name) override;

    const std::vector<std::shared_ptr<HostScratchBook>>& Books() const { return books_; }

private:
    HostEnvironment environment_;
    std::vector<std::shared_ptr<HostScratchBook>> books_;
};

// Pathkeep.dll and the server activation of the simulated host. It counts the server objects it made.
class HostLibrary final : public estimate::IHostLibrary {
public:
    explicit HostLibrary(HostEnvironment environment) : environment_(std::move(environment)) {}
    std::string GetServerComputerName() override { return environment_.server_computer; }
    std::string GetBooksPath() override { return environment_.books_path; }
    std::string ExpandNetFileName(std::string_view file_name) override { return std::string(file_name); }
    std::shared_ptr<estimate::IDatabaseServer> CreateServerObject(std::string_view class_name,
                                                                  std::string_view computer) override;

    HostEnvironment& Environment() { return environment_; }
    int ServersCreated() const { return servers_created_; }
    const std::shared_ptr<HostServer>& LastServer() const { return last_server_; }

private:
    HostEnvironment environment_;
    int servers_created_ = 0;
    std::shared_ptr<HostServer> last_server_;
};

}  // namespace host
