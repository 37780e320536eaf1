// The JSON form of a workbook (docs/xls-json.md): the whole model, both ways, as json2xls and xls2json
// use it.
#pragma once

#include <nlohmann/json.hpp>

#include <ostream>
#include <stdexcept>
#include <string>

#include "xls/model/xls_file.hpp"

namespace xlstool {

// A JSON document that does not describe a workbook: the message names the place in the document
// ("sheets[0].cells[3].type") and what was expected there. UTF-8.
class JsonFormError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the workbook of the file as a JSON document, keys in a fixed order, as it walks the model.
void write_workbook_json(xls::TXLSFile& file, std::ostream& out);

// Replaces the file's workbook by the one the document describes. Raises JsonFormError for a document
// of the wrong shape; the library's own failures (a duplicated sheet name, a bad range name) pass
// through.
void json_to_workbook(const nlohmann::json& document, xls::TXLSFile& file);

}  // namespace xlstool
