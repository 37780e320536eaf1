// JSON text written as a stream in nlohmann's dump(2) layout.
#include "json_writer.hpp"

#include <charconv>
#include <cmath>

namespace xlstool {

namespace {

// The buffer goes to the stream when it grows past this.
constexpr std::size_t kFlushSize = std::size_t{1} << 20;

// The length of the well-formed UTF-8 sequence at text[i] (RFC 3629: no overlong forms, no surrogates,
// nothing past U+10FFFF), 0 when the bytes there are not one.
std::size_t utf8_sequence(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const auto continuation = [&](std::size_t k, unsigned char low, unsigned char high) {
        return k < text.size() && byte(k) >= low && byte(k) <= high;
    };
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(i + 1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(i + 1, low, high) && continuation(i + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(i + 1, low, high) && continuation(i + 2, 0x80, 0xBF) &&
                       continuation(i + 3, 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

// True when the text is well-formed UTF-8 that needs no escape: it is then written as it is.
bool plain_text(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == '"' || c == '\\') return false;
            ++i;
            continue;
        }
        const std::size_t length = utf8_sequence(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace

JsonWriter::JsonWriter(std::ostream& out) : out_(out) {
    buffer_.reserve(kFlushSize + 4096);
}

void JsonWriter::newline_indent() {
    buffer_.push_back('\n');
    buffer_.append(2 * filled_.size(), ' ');
}

void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (filled_.empty()) return;  // the document's own value
    buffer_.push_back(filled_.back() ? ',' : '\n');
    if (filled_.back()) buffer_.push_back('\n');
    filled_.back() = true;
    buffer_.append(2 * filled_.size(), ' ');
    if (buffer_.size() > kFlushSize) Flush();
}

void JsonWriter::Key(std::string_view key) {
    before_value();
    write_string(key);
    raw(": ");
    after_key_ = true;
}

void JsonWriter::BeginObject() {
    before_value();
    buffer_.push_back('{');
    filled_.push_back(false);
}

void JsonWriter::BeginArray() {
    before_value();
    buffer_.push_back('[');
    filled_.push_back(false);
}

void JsonWriter::end_container(char close) {
    const bool filled = filled_.back();
    filled_.pop_back();
    if (filled) newline_indent();
    buffer_.push_back(close);
}

void JsonWriter::EndObject() {
    end_container('}');
}

void JsonWriter::EndArray() {
    end_container(']');
}

void JsonWriter::Int(std::int64_t value) {
    before_value();
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, result.ptr);
}

void JsonWriter::Uint(std::uint64_t value) {
    before_value();
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, result.ptr);
}

void JsonWriter::Double(double value) {
    before_value();
    if (!std::isfinite(value)) {
        raw("null");
        return;
    }
    // nlohmann's own conversion, so that every number reads as its dump writes it.
    char digits[64];
    const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, static_cast<std::size_t>(end - digits));
}

void JsonWriter::Bool(bool value) {
    before_value();
    raw(value ? "true" : "false");
}

void JsonWriter::Null() {
    before_value();
    raw("null");
}

void JsonWriter::String(std::string_view text) {
    before_value();
    write_string(text);
}

void JsonWriter::write_string(std::string_view text) {
    if (plain_text(text)) {
        buffer_.push_back('"');
        buffer_.append(text);
        buffer_.push_back('"');
        return;
    }
    // Escapes and invalid sequences, which are rare, exactly as nlohmann writes them.
    buffer_.append(nlohmann::ordered_json(std::string(text))
                       .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void JsonWriter::Dom(const nlohmann::ordered_json& value) {
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::object:
            BeginObject();
            for (const auto& item : value.items()) {
                Key(item.key());
                Dom(item.value());
            }
            EndObject();
            return;
        case nlohmann::ordered_json::value_t::array:
            BeginArray();
            for (const auto& item : value) Dom(item);
            EndArray();
            return;
        case nlohmann::ordered_json::value_t::string:
            String(value.get_ref<const std::string&>());
            return;
        case nlohmann::ordered_json::value_t::boolean:
            Bool(value.get<bool>());
            return;
        case nlohmann::ordered_json::value_t::number_integer:
            Int(value.get<std::int64_t>());
            return;
        case nlohmann::ordered_json::value_t::number_unsigned:
            Uint(value.get<std::uint64_t>());
            return;
        case nlohmann::ordered_json::value_t::number_float:
            Double(value.get<double>());
            return;
        default:
            Null();
            return;
    }
}

void JsonWriter::Flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
}

}  // namespace xlstool
