// Fuzz target of xlstool's workbook JSON reader (docs/xls-json.md), the input of json2xls: the input is
// a JSON text; a workbook read from it is written back to JSON. A text that is not JSON raises
// JsonSyntaxError, a document of the wrong shape JsonFormError, a value the model refuses the library's
// error.
//
// The text is read twice: the quick way, from blocks of a few bytes so that every token meets a block's
// end somewhere, and the full way (RapidJSON's reader and tree for every part). The two must agree on the
// workbook, written back, or on the failure and its message; a difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>
#include <typeinfo>

#include "tools/xlstool/model_json.hpp"
#include "xls/model/xls_file.hpp"

namespace {

// The workbook as JSON, or the failure's type and message.
std::string outcome(const std::string& text, const xlstool::JsonReadOptions& options) {
    try {
        std::istringstream in(text);
        xls::TXLSFile file;
        xlstool::json_to_workbook(in, file, options);
        std::ostringstream written;
        xlstool::write_workbook_json(file, written);
        return written.str();
    } catch (const std::exception& error) {
        // A refused document.
        return std::string("refused: ") + typeid(error).name() + ": " + error.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    xlstool::JsonReadOptions quick;
    quick.block_size = 7;
    xlstool::JsonReadOptions full;
    full.quick = false;
    if (outcome(text, quick) != outcome(text, full)) std::abort();
    return 0;
}
