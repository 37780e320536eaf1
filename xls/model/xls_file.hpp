// TXLSFile: the spreadsheet file object: it owns the workbook, opens and saves it through the reader
// and writer, and sets the library code page and argument separator when it is created.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "xls/model/workbook.hpp"
#include "xls/model/workbook_io.hpp"

namespace xls {

class TXLSFile {
public:
    // A workbook with one sheet, "Sheet1". CodePage and ArgumentSeparator come from the system and
    // become the library-wide values too.
    TXLSFile();
    TXLSFile(const TXLSFile&) = delete;
    TXLSFile& operator=(const TXLSFile&) = delete;
    ~TXLSFile();

    TWorkbook& Workbook() { return *workbook_; }
    const TWorkbook& Workbook() const { return *workbook_; }

    // Reads the file through the registered reader (which clears the workbook first); Loaded is set
    // only when the read returns normally. Failures of the reader pass through unchanged.
    void Open(std::u16string_view file_name, std::u16string_view password = {});
    // Writes the workbook through the registered writer, with the password when one is given. The file
    // takes the place of one of that name only once it is complete.
    void Save(std::u16string_view file_name, std::u16string_view password = {});
    // The same under a name no file has yet (names: see NewFileNames); returns the name used.
    std::u16string SaveAsNew(const NewFileNames& names, std::u16string_view password = {});
    // A workbook without sheets and with new, empty format tables; clears Loaded.
    void Clear();

    // Set after a successful Open; the writer then emits no built-in XFs.
    bool Loaded() const { return loaded_; }
    void SetLoaded(bool loaded) { loaded_ = loaded; }
    unsigned CodePage() const { return code_page_; }
    char ArgumentSeparator() const { return argument_separator_; }

    ProgressEvent OnProgress;
    TReadOptions ReadOptions;

private:
    std::unique_ptr<TWorkbook> workbook_;
    bool loaded_ = false;
    unsigned code_page_;
    char argument_separator_;
};

}  // namespace xls
