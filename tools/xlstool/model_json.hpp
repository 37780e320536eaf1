// The JSON form of a workbook (docs/xls-json.md): the whole model, both ways, as json2xls and xls2json
// use it.
#pragma once

#include <cstddef>
#include <istream>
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

// A text that is not JSON: the message tells what is wrong and at which byte.
class JsonSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the workbook of the file as a JSON document, keys in a fixed order, as it walks the model.
void write_workbook_json(xls::TXLSFile& file, std::ostream& out);

// Replaces the file's workbook by the one the document in the stream describes. The stream is read
// twice in parts, so it must be able to seek (a file or a string stream). Raises JsonSyntaxError for a
// text that is not JSON, JsonFormError for a document of the wrong shape; the library's own failures
// (a duplicated sheet name, a bad range name) pass through.
// How json_to_workbook reads. The defaults are the quick way; the full way (quick false) takes every
// part of the text through RapidJSON's reader and tree, slower, with the same results: the fuzz target
// holds the two ways to that. block_size: the bytes read from the stream at a time.
struct JsonReadOptions {
    bool quick = true;
    std::size_t block_size = std::size_t{1} << 16;
};

void json_to_workbook(std::istream& in, xls::TXLSFile& file, const JsonReadOptions& options = {});

}  // namespace xlstool
