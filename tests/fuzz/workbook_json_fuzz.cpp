// Fuzz target of xlstool's workbook JSON reader (docs/xls-json.md), the input of json2xls: the input is
// a JSON text; a workbook read from it is written back to JSON. A text that is not JSON raises
// JsonSyntaxError, a document of the wrong shape JsonFormError, a value the model refuses the library's
// error.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

#include "tools/xlstool/model_json.hpp"
#include "xls/model/xls_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
        xls::TXLSFile file;
        xlstool::json_to_workbook(text, file);
        std::ostringstream written;
        xlstool::write_workbook_json(file, written);
    } catch (const std::exception&) {
        // A refused document.
    }
    return 0;
}
