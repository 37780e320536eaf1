// Registration of the BIFF8 reader and writer with the workbook model.
#include "xls/biff/workbook_io.hpp"

#include <memory>

#include "xls/biff/reader.hpp"
#include "xls/biff/writer.hpp"
#include "xls/model/workbook_io.hpp"

namespace xls {

// Hands register_workbook_io two factories: one builds a TXLSReader over the file with the
// progress event, the other a TXLSWriter that gets progress through SetOnProgress; building the
// writer already prepares the link table and may throw.
void register_xls_workbook_io() {
    register_workbook_io(
        [](TXLSFile& file, const ProgressEvent& progress) -> std::unique_ptr<IWorkbookReader> {
            return std::make_unique<TXLSReader>(file, progress);
        },
        [](TXLSFile& file, const ProgressEvent& progress) -> std::unique_ptr<IWorkbookWriter> {
            auto writer = std::make_unique<TXLSWriter>(file);
            writer->SetOnProgress(progress);
            return writer;
        });
}

}  // namespace xls
