// JSON text written as a stream, laid out as nlohmann's dump(2) lays out a document: two spaces of
// indentation, "key": value, "{}" and "[]" for empty containers, numbers in nlohmann's shortest form
// ("1.0", "0.1", "1e+20") and texts with nlohmann's escapes, where a byte sequence that is not UTF-8
// becomes U+FFFD. The text gathers in a buffer that goes to the stream in large blocks.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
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
    // The same for a key, and a text value, of printable ASCII without '"' or '\\' (a name of the
    // form), which is written as it is.
    void NameKey(std::string_view key);
    void NameString(std::string_view text);

    void Int(std::int64_t value);
    void Uint(std::uint64_t value);
    // A number that is not finite is written as null.
    void Double(double value);
    void Bool(bool value);
    void Null();
    // A UTF-8 text; invalid sequences are written as U+FFFD.
    void String(std::string_view text);
    // A UTF-16 text, written as utf16_to_utf8 gives it (an unpaired surrogate becomes U+FFFD).
    void Utf16String(std::u16string_view text);
    // A value built as a DOM, in place.
    void Dom(const nlohmann::ordered_json& value);
    // The same, its text kept in rendered for the next value of the same depth: a value that comes
    // many times, a format, is laid out once. rendered is empty the first time.
    void Dom(const nlohmann::ordered_json& value, std::string& rendered);

    // Gives the buffered text to the stream.
    void Flush();

private:
    void before_value();
    void newline_indent();
    void end_container(char close);
    void write_string(std::string_view text);
    // Room for size more bytes at end_, the buffer going to the stream first when it is full.
    char* room(std::size_t size) {
        if (size > static_cast<std::size_t>(limit_ - end_)) make_room(size);
        return end_;
    }
    void make_room(std::size_t size);
    void put(char c) { *room(1) = c, ++end_; }
    void raw(std::string_view text) {
        char* at = room(text.size());
        if (!text.empty()) std::memcpy(at, text.data(), text.size());
        end_ = at + text.size();
    }

    std::ostream& out_;
    std::vector<char> buffer_;
    char* end_;    // of the text in buffer_
    char* limit_;  // of buffer_
    // While a value is rendered for Dom(value, rendered), the buffer does not go to the stream.
    bool holding_ = false;
    // Per open container: whether it has an item yet.
    std::vector<unsigned char> filled_;
    bool after_key_ = false;
};

}  // namespace xlstool
