// Fuzz target of xlstool's workbook JSON reader (docs/xls-json.md), the input of json2xls: the input is
// a JSON document; a workbook read from it is written back to JSON. A document of the wrong shape raises
// JsonFormError, a bad JSON text nlohmann's parse error, a value the model refuses the library's error.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>

#include "tools/xlstool/model_json.hpp"
#include "xls/model/xls_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const nlohmann::json document = nlohmann::json::parse(data, data + size);
        xls::TXLSFile file;
        xlstool::json_to_workbook(document, file);
        std::ostringstream text;
        xlstool::write_workbook_json(file, text);
    } catch (const std::exception&) {
        // A refused document.
    }
    return 0;
}
