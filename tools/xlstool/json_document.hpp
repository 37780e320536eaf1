// The JSON text json2xls reads, with RapidJSON: read in blocks from a seekable stream. The document is
// held as a DOM except the cells of each sheet, which stay in the text and are read one by one when the
// sheet's cells are due, so that memory stays near the workbook's own.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xlstool::json_form {

// The deepest nesting of arrays and objects a document may have; the documents of a workbook nest
// seven deep. The text of a deeper one is refused at the container that goes past it.
inline constexpr std::size_t kMaxJsonDepth = 64;

// A seekable byte stream as RapidJSON's parsers read one ('\0' at the end).
class JsonInput {
public:
    using Ch = char;
    explicit JsonInput(std::istream& in, std::size_t block_size = std::size_t{1} << 16);

    Ch Peek() const { return position_ < size_ ? buffer_[position_] : '\0'; }
    Ch Take() {
        const Ch c = Peek();
        if (position_ < size_ && ++position_ == size_) fill();
        return c;
    }
    std::size_t Tell() const { return offset_ + position_; }
    void Seek(std::size_t offset);

    // At the '[' of an array inside depth containers: checks the array's text with a strict subset of JSON's
    // grammar (no escape of a surrogate, numbers of at most 40 digits and a two-digit exponent, well-formed
    // UTF-8) and gives the offset of its closing ']', the stream then reading "[]" up to it. Anything outside
    // that subset, or nesting past kMaxJsonDepth, gives std::nullopt with the stream somewhere in the array:
    // the caller starts again with a reader that finds the fault.
    std::optional<std::size_t> SkipArray(std::size_t depth);

    // The write side of RapidJSON's stream concept, which the parsers do not use.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    std::size_t PutEnd(Ch*) { return 0; }

    // Goes back to an offset already read: in the block when it is still there.
    void Rewind(std::size_t offset);

private:
    friend class BlockCursor;
    void fill();

    std::istream& in_;
    std::vector<Ch> buffer_;
    std::size_t offset_ = 0;  // of buffer_[0] in the text
    std::size_t size_ = 0;
    std::size_t position_ = 0;
};

struct LoadedDocument {
    rapidjson::Document document;
    // Per sheet (position in "sheets"): where the text of its "cells" array starts when the array was
    // left in the text; the document then holds an empty array in its place.
    std::vector<std::optional<std::size_t>> cells_at;
};

// Reads the whole text once. Raises JsonSyntaxError for a text that is not JSON. With quick, the cells'
// text is checked by JsonInput::SkipArray where it can be, otherwise by the reader.
std::unique_ptr<LoadedDocument> load_document(JsonInput& in, bool quick = true);

// A member of an object whose members are all texts without escapes, numbers, true, false, null or
// objects: a scalar value, or for an object its text as the document has it (value is then null).
struct FlatMember {
    std::string_view key;
    rapidjson::Value value;
    std::string_view object;
};
using FlatObject = std::vector<FlatMember>;

// Calls visit(index, element) for each element of the array whose text starts at offset (as
// cells_at gives it). The element lives until visit returns. With flat given, an element that is a
// flat object (FlatMember) goes to flat first, read straight from the text, and to visit only when
// flat gives false. The text must have been read whole before.
void read_array_at(JsonInput& in, std::size_t offset,
                   const std::function<void(std::size_t, const rapidjson::Value&)>& visit,
                   const std::function<bool(std::size_t, const FlatObject&)>& flat = {});

}  // namespace xlstool::json_form
