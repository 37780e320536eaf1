// TXLSFile: creation with the system's code page and separator, Open and Save through the registered
// reader and writer.
#include "xls/model/xls_file.hpp"

#include <stdexcept>

#include "platform/code_page.hpp"
#include "platform/locale_settings.hpp"
#include "xls/basics/code_page.hpp"

namespace xls {

namespace {

// One process-wide pair of factories is shared by every TXLSFile.
struct WorkbookIO {
    WorkbookReaderFactory reader;
    WorkbookWriterFactory writer;
};

WorkbookIO& workbook_io() {
    static WorkbookIO io;
    return io;
}

}  // namespace

void register_workbook_io(WorkbookReaderFactory reader, WorkbookWriterFactory writer) {
    // Both factories are replaced together, so registering only a reader also empties the writer.
    workbook_io() = {std::move(reader), std::move(writer)};
}

TXLSFile::TXLSFile()
    : workbook_(std::make_unique<TWorkbook>(1)),
      code_page_(platform::ansi_code_page()),
      argument_separator_(platform::user_locale_settings().list_separator) {
    // Every new TXLSFile overwrites the library-wide code page and separator, so the most recently
    // created file decides them for all files.
    set_library_code_page(code_page_);
    set_library_argument_separator(argument_separator_);
}

TXLSFile::~TXLSFile() = default;

void TXLSFile::Open(std::u16string_view file_name, std::u16string_view password) {
    if (!workbook_io().reader)
        throw std::logic_error("TXLSFile.Open needs the workbook reader, and no reader is registered");
    // Loaded is cleared before the read starts, so a read that throws leaves it false.
    loaded_ = false;
    // The reader is destroyed on every path before its failure reaches the caller.
    {
        // A new reader is made for each Open with the current OnProgress, so a handler set after
        // construction still takes effect.
        const std::unique_ptr<IWorkbookReader> reader = workbook_io().reader(*this, OnProgress);
        reader->ReadFile(file_name, password, ReadOptions);
    }
    // This line is reached only when ReadFile returns normally.
    loaded_ = true;
}

void TXLSFile::Save(std::u16string_view file_name, std::u16string_view password) {
    if (!workbook_io().writer)
        throw std::logic_error("TXLSFile.Save needs the workbook writer, and no writer is registered");
    const std::unique_ptr<IWorkbookWriter> writer = workbook_io().writer(*this, OnProgress);
    // An empty password selects SaveToFile. That call may still encrypt with the default password
    // when the workbook is protected.
    if (password.empty())
        writer->SaveToFile(file_name);
    else
        writer->SaveToFileWithPassword(file_name, password);
}

std::u16string TXLSFile::SaveAsNew(const NewFileNames& names, std::u16string_view password) {
    if (!workbook_io().writer)
        throw std::logic_error("TXLSFile.Save needs the workbook writer, and no writer is registered");
    // The password is passed on even when empty; per IWorkbookWriter, an empty one acts like
    // SaveToFile.
    const std::unique_ptr<IWorkbookWriter> writer = workbook_io().writer(*this, OnProgress);
    return writer->SaveToNewFile(names, password);
}

void TXLSFile::Clear() {
    // Reset empties the sheets, tables, names and kept records. Clearing Loaded makes the writer
    // emit built-in XFs again.
    workbook_->Reset();
    loaded_ = false;
}

}  // namespace xls
