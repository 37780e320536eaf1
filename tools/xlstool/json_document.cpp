// The JSON text json2xls reads, with RapidJSON's SAX reader.
#include "json_document.hpp"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <string>
#include <string_view>

#include "model_json.hpp"

namespace xlstool::json_form {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 16;

// Iterative parsing keeps deep nesting off the call stack; numbers are read exactly, as strtod reads
// them; a text that is not UTF-8 is refused.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag |
                                 rapidjson::kParseValidateEncodingFlag;

[[noreturn]] void syntax_error(const rapidjson::ParseResult& result) {
    throw xlstool::JsonSyntaxError("syntax error at byte " + std::to_string(result.Offset()) + ": " +
                                   rapidjson::GetParseError_En(result.Code()));
}

// Passes the reader's events to the document, except those of each sheet's "cells" array, whose start
// it notes. The iterative reader reports the start of an array before it takes the "[".
class Loader {
public:
    Loader(JsonInput& in, rapidjson::Document& document, std::vector<std::optional<std::size_t>>& cells_at)
        : in_(in), document_(document), cells_at_(cells_at) {}

    bool Null() { return skipping_ > 0 || (value_start(), document_.Null()); }
    bool Bool(bool b) { return skipping_ > 0 || (value_start(), document_.Bool(b)); }
    bool Int(int i) { return skipping_ > 0 || (value_start(), document_.Int(i)); }
    bool Uint(unsigned u) { return skipping_ > 0 || (value_start(), document_.Uint(u)); }
    bool Int64(std::int64_t i) { return skipping_ > 0 || (value_start(), document_.Int64(i)); }
    bool Uint64(std::uint64_t u) { return skipping_ > 0 || (value_start(), document_.Uint64(u)); }
    bool Double(double d) { return skipping_ > 0 || (value_start(), document_.Double(d)); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        return skipping_ > 0 || (value_start(), document_.RawNumber(text, length, copy));
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        return skipping_ > 0 || (value_start(), document_.String(text, length, copy));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) {
        if (skipping_ > 0) return true;
        const std::string_view key(text, length);
        if (depth_ == 1) root_key_ = key;
        if (depth_ == 3 && in_sheets_) {
            sheet_key_ = key;
            if (key == "cells") cells_at_[sheet_count_ - 1].reset();
        }
        return document_.Key(text, length, copy);
    }
    bool StartObject() {
        if (skipping_ > 0) return ++skipping_, true;
        value_start();
        ++depth_;
        return document_.StartObject();
    }
    bool EndObject(rapidjson::SizeType members) {
        if (skipping_ > 0) return --skipping_, true;
        --depth_;
        return document_.EndObject(members);
    }
    bool StartArray() {
        if (skipping_ > 0) return ++skipping_, true;
        if (depth_ == 3 && in_sheets_ && sheet_key_ == "cells") {
            cells_at_[sheet_count_ - 1] = in_.Tell();
            skipping_ = 1;
            return true;
        }
        value_start();
        if (depth_ == 1 && root_key_ == "sheets") {
            in_sheets_ = true;
            sheet_count_ = 0;
            cells_at_.clear();
        }
        ++depth_;
        return document_.StartArray();
    }
    bool EndArray(rapidjson::SizeType elements) {
        if (skipping_ > 0) {
            if (--skipping_ > 0) return true;
            return document_.StartArray() && document_.EndArray(0);  // the cells' place
        }
        if (--depth_ == 1) in_sheets_ = false;
        return document_.EndArray(elements);
    }

private:
    void value_start() {
        if (depth_ == 2 && in_sheets_) {
            ++sheet_count_;
            cells_at_.resize(sheet_count_);
            sheet_key_.clear();
        }
    }

    JsonInput& in_;
    rapidjson::Document& document_;
    std::vector<std::optional<std::size_t>>& cells_at_;
    int depth_ = 0;     // containers open
    int skipping_ = 0;  // containers open in a "cells" array left in the text
    bool in_sheets_ = false;
    std::size_t sheet_count_ = 0;
    std::string root_key_;
    std::string sheet_key_;
};

void skip_space(JsonInput& in) {
    while (in.Peek() == ' ' || in.Peek() == '\n' || in.Peek() == '\r' || in.Peek() == '\t') in.Take();
}

}  // namespace

JsonInput::JsonInput(std::istream& in) : in_(in), buffer_(kBlockSize) {
    Seek(0);
}

void JsonInput::fill() {
    offset_ += size_;
    position_ = 0;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    size_ = static_cast<std::size_t>(in_.gcount());
}

void JsonInput::Seek(std::size_t offset) {
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    offset_ = offset;
    size_ = 0;
    fill();
}

std::unique_ptr<LoadedDocument> load_document(JsonInput& in) {
    auto loaded = std::make_unique<LoadedDocument>();
    rapidjson::ParseResult result;
    const auto generate = [&](rapidjson::Document& handler) {
        Loader loader(in, handler, loaded->cells_at);
        rapidjson::Reader reader;
        result = reader.Parse<kParseFlags>(in, loader);
        return !result.IsError();
    };
    loaded->document.Populate(generate);
    if (result.IsError()) syntax_error(result);
    return loaded;
}

void read_array_at(JsonInput& in, std::size_t offset,
                   const std::function<void(std::size_t, const rapidjson::Value&)>& visit) {
    in.Seek(offset);
    const auto refuse = [&in] {
        throw xlstool::JsonSyntaxError("the text changed while it was read, at byte " +
                                       std::to_string(in.Tell()));
    };
    if (in.Take() != '[') refuse();
    // One element at a time in a pool that each element reuses.
    std::vector<char> pool(kBlockSize);
    rapidjson::MemoryPoolAllocator<> allocator(pool.data(), pool.size());
    rapidjson::Document element(&allocator);
    skip_space(in);
    if (in.Peek() == ']') return;
    for (std::size_t index = 0;; ++index) {
        element.SetNull();
        allocator.Clear();
        element.ParseStream<kParseFlags | rapidjson::kParseStopWhenDoneFlag>(in);
        if (element.HasParseError()) syntax_error(element);
        visit(index, element);
        skip_space(in);
        const char next = in.Take();
        if (next == ']') return;
        if (next != ',') refuse();
    }
}

}  // namespace xlstool::json_form
