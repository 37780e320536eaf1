// Registration of the BIFF8 reader and writer with the workbook model.
#include "composer/workbook_io.hpp"

#include <memory>

#include "xls/biff/reader.hpp"
#include "xls/biff/writer.hpp"
#include "xls/model/xls_file.hpp"

namespace composer {

void use_library_workbook_io() {
    // Two factories, one building a fresh reader for each Open and one a fresh writer for each
    // Save.
    xls::register_workbook_io(
        [](xls::TXLSFile& file, const xls::ProgressEvent& progress) -> std::unique_ptr<xls::IWorkbookReader> {
            return std::make_unique<xls::TXLSReader>(file, progress);
        },
        [](xls::TXLSFile& file, const xls::ProgressEvent& progress) -> std::unique_ptr<xls::IWorkbookWriter> {
            // The writer's constructor takes only the file, so progress goes in through
            // SetOnProgress.
            auto writer = std::make_unique<xls::TXLSWriter>(file);
            writer->SetOnProgress(progress);
            return writer;
        });
}

}  // namespace composer
