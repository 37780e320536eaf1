// The seam between the model and the workbook reader and writer, which live in xls/biff above the
// model: that layer registers its factories here, and TXLSFile::Open and Save call them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace xls {

class TXLSFile;

// The reader's six options (their effects belong to the reader).
struct TReadOptions {
    bool ReadBlankCells = true;
    bool ReadRows = true;
    bool ReadColumns = true;
    bool ReadFormulas = true;
    bool StrictFormulas = false;
    bool ReadDrawings = true;
    bool operator==(const TReadOptions&) const = default;
};

// Called with the fraction done, 0..1; may be empty.
using ProgressEvent = std::function<void(double fraction)>;

class IWorkbookReader {
public:
    virtual ~IWorkbookReader() = default;
    // Clears the workbook, then reads the file into it; raises on failure.
    virtual void ReadFile(std::u16string_view file_name, std::u16string_view password,
                          const TReadOptions& options) = 0;
};

// The names a new file may take, asked for one at a time: the first before the file is written, the
// next each time the name last given was taken by another file by the time the file was complete.
using NewFileNames = std::function<std::u16string()>;

// A save replaces its target only once the whole file is written and flushed: a failed save leaves the
// target as it was and nothing beside it.
class IWorkbookWriter {
public:
    virtual ~IWorkbookWriter() = default;
    // Unencrypted, unless the workbook is protected (the writer then uses the default password).
    virtual void SaveToFile(std::u16string_view file_name) = 0;
    virtual void SaveToFileWithPassword(std::u16string_view file_name, std::u16string_view password) = 0;
    // Under a name that no file has: never over another file, also not one that appears while this one
    // is written. An empty password is the same as SaveToFile's. Returns the name used.
    virtual std::u16string SaveToNewFile(const NewFileNames& names, std::u16string_view password) = 0;
};

using WorkbookReaderFactory =
    std::function<std::unique_ptr<IWorkbookReader>(TXLSFile& file, const ProgressEvent& progress)>;
using WorkbookWriterFactory =
    std::function<std::unique_ptr<IWorkbookWriter>(TXLSFile& file, const ProgressEvent& progress)>;

// The factories the reader and writer layer registers (xls/biff/workbook_io.hpp); empty ones unregister.
void register_workbook_io(WorkbookReaderFactory reader, WorkbookWriterFactory writer);

}  // namespace xls
