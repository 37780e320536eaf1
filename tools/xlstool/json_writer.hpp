// JSON text written as a stream, laid out as nlohmann's dump(2) lays out a document: two spaces of
// indentation, "key": value, "{}" and "[]" for empty containers, numbers in nlohmann's shortest form
// ("1.0", "0.1", "1e+20") and texts with nlohmann's escapes, where a byte sequence that is not UTF-8
// becomes U+FFFD. The text gathers in a buffer that goes to the stream in large blocks.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace xlstool {

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out);
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The key of the next value of the open object.
    void Key(std::string_view key);

    void Int(std::int64_t value);
    void Uint(std::uint64_t value);
    // A number that is not finite is written as null.
    void Double(double value);
    void Bool(bool value);
    void Null();
    // A UTF-8 text; invalid sequences are written as U+FFFD.
    void String(std::string_view text);
    // A value built as a DOM, in place.
    void Dom(const nlohmann::ordered_json& value);

    // Gives the buffered text to the stream.
    void Flush();

private:
    void before_value();
    void newline_indent();
    void end_container(char close);
    void write_string(std::string_view text);
    void raw(std::string_view text) { buffer_.append(text); }

    std::ostream& out_;
    std::string buffer_;
    // Per open container: whether it has an item yet.
    std::vector<bool> filled_;
    bool after_key_ = false;
};

}  // namespace xlstool
