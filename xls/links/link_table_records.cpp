// The link records of the workbook globals ([MS-XLS] SupBook, ExternName, ExternSheet, Lbl): reading
// them in file order and producing them for the writer.
#include <algorithm>
#include <string>

#include "platform/byte_order.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/easy_stream.hpp"
#include "xls/basics/ptg.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/links/link_table.hpp"
#include "xls/links/virtual_path.hpp"

namespace xls {

namespace {

constexpr std::uint16_t kNameBuiltIn = 0x0020;
constexpr std::uint16_t kNameHidden = 0x0001;
constexpr std::size_t kNameHeaderSize = 14;

// Reads a record body front to back; running out of data is a damaged link record.
class BodyReader {
public:
    explicit BodyReader(std::span<const std::uint8_t> body) : body_(body) {}

    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return body_.size() - position_; }
    void Seek(std::size_t position) {
        if (position > body_.size()) throw EXLSError(kErrorLinkTable);
        position_ = position;
    }
    std::span<const std::uint8_t> Take(std::size_t count) {
        if (count > Remaining()) throw EXLSError(kErrorLinkTable);
        const auto part = body_.subspan(position_, count);
        position_ += count;
        return part;
    }
    std::uint8_t Byte() { return Take(1)[0]; }
    std::uint16_t Word() { return platform::load_le16(Take(2)); }

    // The characters of an XLUnicodeString whose count was read already: a flags byte, then UTF-16LE
    // (bit 0) or 8-bit characters in the code page. raw_8bit tells the caller which it was.
    std::u16string Characters(std::size_t count, bool* raw_8bit = nullptr) {
        const bool wide = (Byte() & 0x01) != 0;
        if (raw_8bit != nullptr) *raw_8bit = !wide;
        const auto bytes = Take(wide ? count * 2 : count);
        const std::string chars(bytes.begin(), bytes.end());
        return wide ? le_bytes_to_utf16(chars) : to_utf16(chars);
    }

private:
    std::span<const std::uint8_t> body_;
    std::size_t position_ = 0;
};

void write_utf16(TEasyStream& out, std::u16string_view text) {
    out.WriteBytes(utf16_to_le_bytes(text));
}

// Character count (2), flags 1, UTF-16LE units.
void write_unicode_string(TEasyStream& out, std::u16string_view text) {
    out.WriteWord(static_cast<std::uint16_t>(text.size()));
    out.WriteByte(1);
    write_utf16(out, text);
}

std::u16string_view without_quotes(std::u16string_view text) {
    if (text.size() >= 2 && text.front() == u'\'' && text.back() == u'\'')
        return text.substr(1, text.size() - 2);
    return text;
}

// Excel compares defined names without regard to letter case.
bool same_name(std::u16string_view a, std::u16string_view b) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

}  // namespace

void TXLSLinkTable::ReadSupBook(std::span<const std::uint8_t> body) {
    BodyReader in(body);
    in.Word();  // the sheet count; the sheet names themselves follow up to the end of the body
    if (in.Remaining() >= 2 && body[2] == 0x01 && body[3] == 0x04) {
        // Documents keep the order of the file's SUPBOOK records, the workbook's own included.
        const std::size_t internal = InternalPosition();
        TXLSLinkDocument self = std::move(documents_[internal]);
        documents_.erase(documents_.begin() + static_cast<std::ptrdiff_t>(internal));
        documents_.push_back(std::move(self));
        return;
    }
    TXLSLinkDocument document;
    document.RawBody.assign(body.begin(), body.end());
    if (in.Remaining() >= 2 && body[2] == 0x01 && body[3] == 0x3A) {
        document.AddIn = true;
        documents_.push_back(std::move(document));
        return;
    }
    bool raw_8bit = false;
    const std::uint16_t count = in.Word();
    std::u16string file_name = in.Characters(count, &raw_8bit);
    if (!file_name.empty() && file_name.front() == 0x0001) {
        file_name = decode_file_name(file_name);
    } else if (raw_8bit) {
        std::replace(file_name.begin(), file_name.end(), u'\x0003', u'|');
    }
    document.FileName = std::move(file_name);
    while (in.Remaining() > 0) {
        const std::uint16_t length = in.Word();
        document.SheetNames.push_back(in.Characters(length));
    }
    documents_.push_back(std::move(document));
}

void TXLSLinkTable::ReadExternName(std::span<const std::uint8_t> body) {
    // The name belongs to the SUPBOOK read last, which must be another document.
    if (documents_.size() < 2 || documents_.back().Self) throw EXLSError(kErrorLinkTable);
    BodyReader in(body);
    in.Seek(2);
    TXLSLinkName name;
    name.SheetIndex = in.Word();
    in.Seek(6);
    const std::uint8_t count = in.Byte();
    name.Text = in.Characters(count);
    name.RawBody.assign(body.begin(), body.end());
    documents_.back().Names.push_back(std::move(name));
}

void TXLSLinkTable::ReadExternSheet(std::span<const std::uint8_t> body) {
    BodyReader in(body);
    const std::uint16_t count = in.Word();
    if (in.Remaining() < 6u * count) throw EXLSError(kErrorLinkTable);
    for (std::uint16_t i = 0; i < count; ++i) {
        SheetReferenceEntry entry;
        entry.document = in.Word();
        entry.first_sheet = in.Word();
        entry.last_sheet = in.Word();
        sheet_references_.push_back(entry);
    }
}

void TXLSLinkTable::ReadName(std::span<const std::uint8_t> body) {
    BodyReader in(body);
    TXLSLinkName name;
    name.RawBody.assign(body.begin(), body.end());
    const std::uint16_t options = in.Word();
    in.Seek(3);
    const std::uint8_t length = in.Byte();
    const std::uint16_t formula_length = in.Word();
    in.Seek(kNameHeaderSize);
    // Every name gets its text, for formulas that use it; only plain and built-in names (hidden ones,
    // macros and functions aside) describe cells that the model keeps.
    const bool built_in = (options & kNameBuiltIn) != 0;
    const std::u16string characters = in.Characters(length);
    if (built_in) {
        const char16_t character = characters.empty() ? 0xFFFF : characters.front();
        name.BuiltIn = character < kBuiltInNameCount ? static_cast<std::uint8_t>(character + 1) : 0;
        name.Text = name.BuiltIn != 0 ? std::u16string(built_in_name_text(name.BuiltIn)) : characters;
    } else {
        name.Text = characters;
    }
    const auto formula = in.Take(formula_length);
    // [MS-XLS] 2.4.150 NAME itab: 0 for a workbook-wide name, else the 1-based sheet it belongs to.
    const std::uint16_t sheet_tab = body.size() >= 10 ? platform::load_le16(body.subspan(8)) : 0;
    name.Scope = sheet_tab == 0 ? -1 : sheet_tab - 1;
    name.Hidden = (options & kNameHidden) != 0;
    // A hidden built-in name (_FilterDatabase of an autofilter) describes cells as well.
    if (options == 0 || options == kNameBuiltIn || options == (kNameBuiltIn | kNameHidden)) {
        const std::size_t internal = InternalPosition();
        std::size_t at = 0;
        if (!formula.empty() && formula[0] == ptg::kMemFunc) at = 3;
        std::size_t references = 0;
        bool areas_only = !formula.empty();
        while (at < formula.size()) {
            const std::uint8_t token_number = formula[at];
            const bool cell = ptg::reference_form(token_number) == ptg::kRef3d;
            const bool area = ptg::reference_form(token_number) == ptg::kArea3d;
            const std::size_t size = cell ? 7 : area ? 11 : 0;
            if (size == 0 || formula.size() - at < size) {
                areas_only = false;
                break;
            }
            const auto token = formula.subspan(at + 1, size - 1);
            const SheetReferenceEntry& entry = sheet_reference_at(platform::load_le16(token));
            // A name over another workbook's cells is no area of this one.
            if (entry.document != internal) {
                areas_only = false;
                break;
            }
            LinkRect rect;
            if (cell) {
                rect.first_row = rect.last_row = platform::load_le16(token.subspan(2));
                rect.first_col = rect.last_col = token[4];
            } else {
                rect.first_row = platform::load_le16(token.subspan(2));
                rect.last_row = platform::load_le16(token.subspan(4));
                rect.first_col = token[6];
                rect.last_col = token[8];
            }
            if (references == 0) name.SheetIndex = entry.first_sheet;
            name.Rects.push_back(rect);
            ++references;
            at += size;
            if (references >= 2) {
                // The union operator joining this rectangle to the previous ones.
                if (at >= formula.size() || formula[at] != ptg::kUnion) {
                    areas_only = false;
                    break;
                }
                ++at;
            }
        }
        // A constant ("Rate" = 0,2) or a formula over cells ('Sheet1'!$A$1*2) is kept with its tokens, to
        // be decoded once every name is known; taken as its first area it would change its value.
        if (options == 0 && !areas_only) {
            name.Computed = true;
            name.Rects.clear();
            name.SheetIndex = -1;
            name.Tokens.assign(formula.begin(), formula.end());
        }
    }
    Internal().Names.push_back(std::move(name));
}

std::vector<std::uint8_t> TXLSLinkTable::SupBookBody(std::size_t position) const {
    const TXLSLinkDocument& document = Document(position);
    TEasyStream out;
    if (document.Self) {
        out.WriteWord(static_cast<std::uint16_t>(document.SheetNames.size()));
        out.WriteBytes(std::string_view("\x01\x04", 2));
    } else if (!document.RawBody.empty()) {
        out.WriteBytes(document.RawBody);
    } else if (document.AddIn) {
        out.WriteBytes(std::string_view("\x01\x00\x01\x3A", 4));
    } else {
        out.WriteWord(static_cast<std::uint16_t>(document.SheetNames.size()));
        write_unicode_string(out, encode_file_name(document.FileName));
        for (const std::u16string& sheet : document.SheetNames) write_unicode_string(out, sheet);
    }
    return out.TakeData();
}

std::vector<std::uint8_t> TXLSLinkTable::ExternNameBody(std::size_t position,
                                                        std::size_t name_position) const {
    const TXLSLinkDocument& document = Document(position);
    if (name_position >= document.Names.size()) throw EXLSError(kErrorLinkTable);
    const TXLSLinkName& name = document.Names[name_position];
    if (!name.RawBody.empty()) return name.RawBody;
    const std::u16string_view text = without_quotes(name.Text).substr(0, 255);
    TEasyStream out;
    out.WriteBytes(std::string_view("\0\0\0\0\0\0", 6));
    out.WriteByte(static_cast<std::uint8_t>(text.size()));
    out.WriteByte(1);
    write_utf16(out, text);
    // An empty formula: add-in names and names of other documents carry no value here.
    out.WriteBytes(std::string_view("\x00\x00\x00\x02\x00\x1C\x17", 7));
    return out.TakeData();
}

std::vector<std::uint8_t> TXLSLinkTable::ExternSheetBody() const {
    TEasyStream out;
    out.WriteWord(static_cast<std::uint16_t>(sheet_references_.size()));
    for (const SheetReferenceEntry& entry : sheet_references_) {
        out.WriteWord(entry.document);
        out.WriteWord(entry.first_sheet);
        out.WriteWord(entry.last_sheet);
    }
    return out.TakeData();
}

std::vector<std::uint8_t> TXLSLinkTable::NameBody(std::size_t name_position) {
    const std::size_t internal = InternalPosition();
    std::vector<TXLSLinkName>& names = documents_[internal].Names;
    if (name_position >= names.size()) throw EXLSError(kErrorLinkTable);
    const TXLSLinkName name = names[name_position];
    const bool built_in = name.BuiltIn != 0;
    if (!built_in && (name.Text.empty() || name.Text.size() > 255)) {
        throw EXLSError(kErrorInvalidRangeName, ErrorArgument{from_utf16(name.Text)});
    }

    std::vector<std::uint8_t> tokens;
    const auto sheet = static_cast<std::uint16_t>(name.SheetIndex);
    if (name.Computed) {
        tokens = name.Tokens;
    } else {
        TEasyStream formula;
        for (std::size_t i = 0; i < name.Rects.size(); ++i) {
            const LinkRect& rect = name.Rects[i];
            formula.WriteByte(ptg::kArea3d);
            formula.WriteWord(static_cast<std::uint16_t>(SheetReference(internal, sheet, sheet, true)));
            formula.WriteWord(rect.first_row);
            formula.WriteWord(rect.last_row);
            formula.WriteWord(rect.first_col);
            formula.WriteWord(rect.last_col);
            if (i >= 1) formula.WriteByte(ptg::kUnion);
        }
        tokens = formula.TakeData();
        if (name.Rects.size() >= 2) {
            const auto length = static_cast<std::uint16_t>(tokens.size());
            std::vector<std::uint8_t> head{ptg::kMemFunc};
            platform::append_le16(head, length);
            tokens.insert(tokens.begin(), head.begin(), head.end());
        }
    }

    // User names are workbook-wide; a text that an earlier user name already has would make a second
    // workbook-wide name of that text, so it stays local to its sheet instead.
    std::uint16_t scope = built_in ? static_cast<std::uint16_t>(sheet + 1) : 0;
    if (name.Computed || (!built_in && name.Scope >= 0)) {
        scope = static_cast<std::uint16_t>(name.Scope + 1);
    } else if (!built_in) {
        for (std::size_t i = 0; i < name_position; ++i) {
            if (names[i].BuiltIn == 0 && same_name(names[i].Text, name.Text)) {
                scope = static_cast<std::uint16_t>(sheet + 1);
                break;
            }
        }
    }

    TEasyStream out;
    out.WriteByte(static_cast<std::uint8_t>((built_in ? kNameBuiltIn : 0) | (name.Hidden ? kNameHidden : 0)));
    out.WriteByte(0);
    out.WriteByte(0);
    out.WriteByte(built_in ? 1 : static_cast<std::uint8_t>(name.Text.size()));
    out.WriteWord(static_cast<std::uint16_t>(tokens.size()));
    out.WriteWord(scope);
    out.WriteWord(scope);
    out.WriteDWord(0);
    if (built_in) {
        out.WriteByte(0);
        out.WriteByte(static_cast<std::uint8_t>(name.BuiltIn - 1));
    } else {
        out.WriteByte(1);
        write_utf16(out, name.Text);
    }
    out.WriteBytes(tokens);
    return out.TakeData();
}

}  // namespace xls
