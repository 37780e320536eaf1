// JSON text written as a stream in nlohmann's dump(2) layout.
#include "json_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#if defined(__SSE2__) && defined(__GNUC__)
#include <emmintrin.h>
#endif

#include "platform/code_page.hpp"

namespace xlstool {

namespace {

// The buffer goes to the stream when it grows past this.
constexpr std::size_t kFlushSize = std::size_t{1} << 20;

// The length of the well-formed UTF-8 sequence at text[i] (RFC 3629: no overlong forms, no surrogates,
// nothing past U+10FFFF), 0 when the bytes there are not one.
std::size_t utf8_sequence(std::string_view text, std::size_t i) {
    // Gives the length of the sequence only when every byte of it is within the text: a sequence
    // cut off by the text's end gives 0, which sends the text to the escaping path.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const auto continuation = [&](std::size_t k, unsigned char low, unsigned char high) {
        return k < text.size() && byte(k) >= low && byte(k) <= high;
    };
    // C0 and C1 are left out because they could only start overlong two-byte forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(i + 1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0 the second byte must be at least A0, or the three bytes would be an overlong
        // form. After ED it must be at most 9F, which shuts out the surrogates D800 to DFFF.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(i + 1, low, high) && continuation(i + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // The same bounds for four bytes: F0 needs at least 90 (not overlong), and F4 allows at
        // most 8F, so nothing goes past U+10FFFF.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(i + 1, low, high) && continuation(i + 2, 0x80, 0xBF) &&
                       continuation(i + 3, 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    // Continuation bytes 80 to BF and the leads F5 to FF cannot start a sequence, so they give 0.
    return 0;
}

// True when the text is well-formed UTF-8 that needs no escape: it is then written as it is.
bool plain_text(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
#if defined(__SSE2__) && defined(__GNUC__)
        // 16 bytes of ASCII without a control byte, '"' or '\\' at once.
        if (text.size() - i >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            // The signed compare also flags every byte from 0x80 up, since those read as negative.
            // A block holding any non-ASCII byte therefore drops to the byte-by-byte path below,
            // where its UTF-8 is checked.
            const __m128i special = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                                 _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
            // Only a block with no flagged byte is skipped whole. Otherwise one byte or sequence
            // is checked here and the 16-byte test is tried again from the next position.
            if (_mm_movemask_epi8(special) == 0) {
                i += 16;
                continue;
            }
        }
#endif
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

// The buffer starts at the flush size. end_ marks the write position and limit_ marks the end of
// the allocated space.
JsonWriter::JsonWriter(std::ostream& out) : out_(out), buffer_(kFlushSize) {
    end_ = buffer_.data();
    limit_ = buffer_.data() + buffer_.size();
}

void JsonWriter::make_room(std::size_t size) {
    // While holding_ is set, nothing is written out, so offsets taken into the buffer (as in the
    // caching Dom) stay valid. Resizing keeps the contents.
    if (!holding_) Flush();
    if (size > static_cast<std::size_t>(limit_ - end_)) {
        const std::size_t used = static_cast<std::size_t>(end_ - buffer_.data());
        // For example, with a 1 MiB buffer, 0 bytes used and 3 MiB asked for, the buffer grows to
        // 3 MiB. end_ and limit_ are then set again because the storage may have moved.
        buffer_.resize(std::max(buffer_.size() * 2, used + size));
        end_ = buffer_.data() + used;
        limit_ = buffer_.data() + buffer_.size();
    }
}

void JsonWriter::newline_indent() {
    // Called after the closed container has been popped, so the close goes one level out: closing
    // an object inside a top-level array gives a newline, two spaces and then '}'.
    const std::size_t indent = 2 * filled_.size();
    char* at = room(1 + indent);
    *at++ = '\n';
    std::memset(at, ' ', indent);
    end_ = at + indent;
}

void JsonWriter::before_value() {
    // A value that follows a key stays on the key's line after ": ", with no comma or newline.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (filled_.empty()) return;  // the document's own value
    const bool filled = filled_.back();
    const std::size_t indent = 2 * filled_.size();
    char* at = room(2 + indent);
    // Only the second and later elements get a comma. The first element just starts a new line
    // indented two spaces per open container.
    if (filled) *at++ = ',';
    *at++ = '\n';
    std::memset(at, ' ', indent);
    end_ = at + indent;
    filled_.back() = true;
}

// The key is placed like an element. after_key_ then stops its value from adding a second
// separator.
void JsonWriter::Key(std::string_view key) {
    before_value();
    write_string(key);
    raw(": ");
    after_key_ = true;
}

// The key is copied as it is, with no escaping, so it must be text that plain_text would accept.
void JsonWriter::NameKey(std::string_view key) {
    NameString(key);
    raw(": ");
    after_key_ = true;
}

void JsonWriter::NameString(std::string_view text) {
    before_value();
    char* at = room(text.size() + 2);
    *at++ = '"';
    std::memcpy(at, text.data(), text.size());
    at += text.size();
    *at++ = '"';
    end_ = at;
}

void JsonWriter::BeginObject() {
    before_value();
    put('{');
    filled_.push_back(false);
}

void JsonWriter::BeginArray() {
    before_value();
    put('[');
    filled_.push_back(false);
}

void JsonWriter::end_container(char close) {
    const bool filled = filled_.back();
    filled_.pop_back();
    // An empty container closes on its own line as "{}" or "[]", as dump(2) does.
    if (filled) newline_indent();
    put(close);
}

void JsonWriter::EndObject() {
    end_container('}');
}

void JsonWriter::EndArray() {
    end_container(']');
}

void JsonWriter::Int(std::int64_t value) {
    before_value();
    // 24 bytes hold any 64-bit integer in decimal, which takes at most 20 characters with the
    // sign.
    char* at = room(24);
    end_ = std::to_chars(at, at + 24, value).ptr;
}

void JsonWriter::Uint(std::uint64_t value) {
    before_value();
    char* at = room(24);
    end_ = std::to_chars(at, at + 24, value).ptr;
}

void JsonWriter::Double(double value) {
    before_value();
    // NaN and the infinities have no JSON form and are written as null, as nlohmann's dump writes
    // them.
    if (!std::isfinite(value)) {
        raw("null");
        return;
    }
    // nlohmann's own conversion, so that every number reads as its dump writes it.
    char* at = room(64);
    end_ = nlohmann::detail::to_chars(at, at + 64, value);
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

void JsonWriter::Utf16String(std::u16string_view text) {
    before_value();
    // Straight into the buffer; a text that needs an escape goes the long way.
    const std::size_t start = static_cast<std::size_t>(end_ - buffer_.data());
    // Three bytes per UTF-16 unit are enough: a character in the BMP takes at most three, and a
    // surrogate pair takes four bytes for its two units.
    char* at = room(3 * text.size() + 2);
    *at++ = '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            if (c < 0x20 || c == '"' || c == '\\') {
                end_ = buffer_.data() + start;
                write_string(platform::utf16_to_utf8(text));
                return;
            }
            *at++ = static_cast<char>(c);
            continue;
        }
        if (c < 0x800) {
            *at++ = static_cast<char>(0xC0 | (c >> 6));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
            continue;
        }
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // For example, D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
            // written as four bytes.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
            *at++ = static_cast<char>(0xF0 | (c >> 18));
            *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
            continue;
        }
        // A surrogate with no partner becomes U+FFFD, written as EF BF BD.
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        *at++ = static_cast<char>(0xE0 | (c >> 12));
        *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    *at++ = '"';
    end_ = at;
}

void JsonWriter::write_string(std::string_view text) {
    if (plain_text(text)) {
        char* at = room(text.size() + 2);
        *at++ = '"';
        // An empty view's data() may be null, so memcpy is skipped for it.
        if (!text.empty()) std::memcpy(at, text.data(), text.size());
        at += text.size();
        *at++ = '"';
        end_ = at;
        return;
    }
    // Escapes and invalid sequences, which are rare, exactly as nlohmann writes them.
    raw(nlohmann::ordered_json(std::string(text))
            .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void JsonWriter::Dom(const nlohmann::ordered_json& value) {
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::object:
            BeginObject();
            // ordered_json keeps members in their insertion order, so keys are written in the
            // order they were added.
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
        // Null and every other kind left over are written as null.
        default:
            Null();
            return;
    }
}

void JsonWriter::Dom(const nlohmann::ordered_json& value, std::string& rendered) {
    before_value();
    // A value already rendered is copied as it is. The copy carries the indentation of the depth
    // where it was first laid out, so it fits only at that same depth.
    if (!rendered.empty()) {
        raw(rendered);
        return;
    }
    // Laid out in place, the key's place already taken, and kept.
    const bool holding = holding_;
    // Holding stops make_room from flushing, so start still points at this value's text when it is
    // copied below. The previous setting is put back afterwards, which lets these calls nest.
    holding_ = true;
    const std::size_t start = static_cast<std::size_t>(end_ - buffer_.data());
    // before_value above has already placed the separator, so the nested Dom must not place
    // another one.
    after_key_ = true;
    Dom(value);
    holding_ = holding;
    rendered.assign(buffer_.data() + start, end_);
}

void JsonWriter::Flush() {
    // After writing, the buffer keeps its size and only end_ is reset.
    out_.write(buffer_.data(), end_ - buffer_.data());
    end_ = buffer_.data();
}

}  // namespace xlstool
