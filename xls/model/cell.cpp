// TCell: values kept compactly (the type in the item's spare bits, numbers as bits, strings as pool
// ids), attributes, hyperlinks and the display text.
#include "xls/model/cell.hpp"

#include <array>
#include <bit>

#include "xls/basics/attribute_string.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/formats/display_text.hpp"
#include "xls/formats/format_strings.hpp"
#include "xls/model/cells.hpp"

namespace xls {

namespace {

// Cells are the bulk of a workbook: two million of them must stay well under 100 bytes each.
static_assert(sizeof(void*) != 8 || sizeof(TCell) == 40, "a cell is four words and two pointers");

// Upper bound on string length that SetValue and SetPooledText check before they change the cell,
// so an over-long text raises EXLSError and never reaches the pool.
constexpr std::size_t kMaxTextLength = 65535;
// DisplayTextOf treats format codes up to this one as built-in.
constexpr std::uint16_t kLastBuiltInCode = 163;
// Colour index that both SetHyperlink overloads give the cell's font.
constexpr std::uint8_t kHyperlinkColour = 5;

// The value types a cell accepts, by their code in the cell; code 0 is the empty cell.
constexpr std::array<VarType, 16> kCellTypes{
    VarType::Empty,    VarType::SmallInt, VarType::Integer, VarType::Single,
    VarType::Double,   VarType::Currency, VarType::Date,    VarType::OleStr,
    VarType::Boolean,  VarType::ShortInt, VarType::Byte,    VarType::Word,
    VarType::LongWord, VarType::Int64,    VarType::UInt64,  VarType::String};

// The search starts at 1, so Empty is never matched, and a type missing from the table also gives
// 0; SetValue takes 0 as a rejection. For example, VarType::Double gives 4 and VarType::String
// gives 15.
std::uint8_t code_of(VarType type) {
    for (std::size_t i = 1; i < kCellTypes.size(); ++i)
        if (kCellTypes[i] == type) return static_cast<std::uint8_t>(i);
    return 0;
}

// A function-local static lets Attributes return a reference that stays valid when the cell holds
// no attribute string.
const std::string& no_attributes() {
    static const std::string empty;
    return empty;
}

}  // namespace

// The key holds the row above the column's 8 bits: row 3, column 2 gives 3 << 8 | 2 = 770, which
// Row() and Col() split again.
TCell::TCell(TCells& owner, std::uint16_t row, std::uint8_t column)
    : TCustomXLSItem(owner, static_cast<std::uint32_t>(row) << 8 | column) {}

TCell::~TCell() = default;

TCells& TCell::Cells() const {
    return static_cast<TCells&>(Owner());
}

// The low four spare bits index kCellTypes; a cell that was never set keeps code 0 and so reads as
// Empty.
VarType TCell::ValueType() const {
    return kCellTypes[spare_bits() & 0x0F];
}

// The payload is read according to the stored type: integers are narrowed back by a cast, reals by
// bit_cast, and strings are ids looked up in the owning collection's pool.
Variant TCell::Value() const {
    const std::uint64_t bits = payload_;
    const auto as_signed = static_cast<std::int64_t>(bits);
    switch (ValueType()) {
        case VarType::SmallInt:
            return Variant::FromSmallInt(static_cast<std::int16_t>(as_signed));
        case VarType::Integer:
            return Variant::FromInteger(static_cast<std::int32_t>(as_signed));
        case VarType::Single:
            return Variant::FromSingle(static_cast<float>(std::bit_cast<double>(bits)));
        case VarType::Double:
            return Variant::FromDouble(std::bit_cast<double>(bits));
        case VarType::Currency:
            return Variant::FromCurrency(as_signed);
        case VarType::Date:
            return Variant::FromDate(std::bit_cast<double>(bits));
        case VarType::OleStr:
            return Variant::FromOleStr(Cells().Strings().Text(static_cast<std::uint32_t>(bits)));
        case VarType::Boolean:
            return Variant::FromBoolean(bits != 0);
        case VarType::ShortInt:
            return Variant::FromShortInt(static_cast<std::int8_t>(as_signed));
        case VarType::Byte:
            return Variant::FromByte(static_cast<std::uint8_t>(bits));
        case VarType::Word:
            return Variant::FromWord(static_cast<std::uint16_t>(bits));
        case VarType::LongWord:
            return Variant::FromLongWord(static_cast<std::uint32_t>(bits));
        case VarType::Int64:
            return Variant::FromInt64(as_signed);
        case VarType::UInt64:
            return Variant::FromUInt64(bits);
        case VarType::String:
            return Variant::FromString(Cells().Strings().Bytes(static_cast<std::uint32_t>(bits)));
        default:
            return Variant();
    }
}

// Every check and conversion runs before the cell's bits change, so a throw leaves the old value
// and the old type code in place.
void TCell::SetValue(const Variant& value) {
    const std::uint8_t code = code_of(value.Type());
    if (code == 0) throw EXLSError(kErrorInvalidValue);
    std::uint64_t bits = 0;
    switch (value.Type()) {
        case VarType::OleStr:
            // The length is checked before Intern, so a rejected text adds nothing to the pool.
            if (value.OleStrValue().size() > kMaxTextLength) throw EXLSError(kErrorInvalidValue);
            bits = Cells().Strings().Intern(value.OleStrValue());
            break;
        case VarType::String:
            if (value.StringValue().size() > kMaxTextLength) throw EXLSError(kErrorInvalidValue);
            bits = Cells().Strings().InternBytes(value.StringValue());
            break;
        case VarType::Single:
        case VarType::Double:
        case VarType::Date:
            // Single, Double and Date all store the bits of a double; Value narrows a Single back
            // to float.
            bits = std::bit_cast<std::uint64_t>(value.RealValue());
            break;
        case VarType::Boolean:
            bits = value.BooleanValue() ? 1 : 0;
            break;
        case VarType::UInt64:
            bits = value.UnsignedValue();
            break;
        default:
            // Covers the signed and unsigned integer types up to 32 bits, Int64 and Currency as
            // two's complement. A SmallInt of -1 is stored as all ones, and Value's cast to int16
            // gives -1 again.
            bits = static_cast<std::uint64_t>(value.IntegerValue());
            break;
    }
    // The date format is applied only on the first date stored into a cell at format index 0, so a
    // format the cell already has is kept.
    if (value.Type() == VarType::Date && ValueType() != VarType::Date && FormatIndex() == 0)
        TCustomXLSItem::SetFormatIndex(static_cast<std::uint16_t>(kDateFormatPosition));
    // The type code and payload are written together after all checks pass, and Notify comes last
    // so observers see the new value.
    set_spare_bits(code);
    payload_ = bits;
    Notify();
}

// The id is checked against the count of the pool that wide selects, texts or byte strings, before
// the text's length is checked; only then does the cell change.
void TCell::SetPooledText(std::uint32_t id, bool wide) {
    const CellStringPool& pool = Cells().Strings();
    if (id >= (wide ? pool.TextCount() : pool.BytesCount())) throw EXLSError(kErrorInvalidValue);
    if ((wide ? pool.Text(id).size() : pool.Bytes(id).size()) > kMaxTextLength)
        throw EXLSError(kErrorInvalidValue);
    set_spare_bits(code_of(wide ? VarType::OleStr : VarType::String));
    payload_ = id;
    Notify();
}

const std::string& TCell::Attributes() const {
    return attributes_ ? *attributes_ : no_attributes();
}

// An empty string releases the allocation, so a cell without attributes holds only a null pointer.
void TCell::SetAttributes(std::string attributes) {
    if (attributes.empty())
        attributes_.reset();
    else
        attributes_ = std::make_unique<std::string>(std::move(attributes));
    Notify();
}

// Edits a copy through set_attribute and puts it back, reusing the existing allocation when there
// is one. It does not notify; the public setters do that, except SetHyperlinkKind.
void TCell::set_attribute_value(std::string_view tag, std::string_view value) {
    std::string attributes = Attributes();
    set_attribute(attributes, tag, value);
    if (attributes.empty())
        attributes_.reset();
    else if (attributes_)
        *attributes_ = std::move(attributes);
    else
        attributes_ = std::make_unique<std::string>(std::move(attributes));
}

std::string TCell::Formula() const {
    return get_attribute(Attributes(), kTagFormula);
}

void TCell::SetFormula(std::string_view formula) {
    // Equal text returns early, so an unchanged formula sends no notification.
    if (Formula() == formula) return;
    set_attribute_value(kTagFormula, formula);
    Notify();
}

// The first byte tags the stored form: 1 means UTF-16LE bytes, and any other tag means code-page
// bytes that follow the tag byte.
std::u16string TCell::Hyperlink() const {
    const std::string stored = get_attribute(Attributes(), kTagHyperlink);
    if (stored.empty()) return {};
    if (stored[0] == 1) return stored_string_to_utf16(stored);
    return to_utf16(std::string_view(stored).substr(1));
}

void TCell::SetHyperlink(std::string_view text) {
    // The stored form is compared with the current one, so setting the same link again also leaves
    // the font colour, underline and value untouched.
    const std::string stored = text.empty() ? std::string() : to_stored_string(text);
    if (get_attribute(Attributes(), kTagHyperlink) == stored) return;
    set_attribute_value(kTagHyperlink, stored);
    SetFontColor(kHyperlinkColour);
    SetUnderline(true);
    // Only an empty cell takes the link text as its value; an existing value stays what the cell
    // shows.
    if (IsEmpty()) SetValue(Variant::FromString(std::string(text)));
    Notify();
}

void TCell::SetHyperlink(std::u16string_view text) {
    bool narrow = true;
    for (char16_t unit : text) narrow = narrow && unit < 0x100;
    // The library's stored-string form: 0 and the code-page bytes when every character is below U+0100,
    // else 1 and the UTF-16LE bytes, so that a Cyrillic link loses no character to the code page.
    const std::string stored = text.empty() ? std::string()
                               : narrow     ? std::string(1, '\0') + from_utf16(text)
                                            : std::string(1, '\1') + utf16_to_le_bytes(text);
    // The comparison is made on the stored form, so the same text given through either overload
    // counts as unchanged.
    if (get_attribute(Attributes(), kTagHyperlink) == stored) return;
    set_attribute_value(kTagHyperlink, stored);
    SetFontColor(kHyperlinkColour);
    SetUnderline(true);
    if (IsEmpty()) SetValue(Variant::FromOleStr(std::u16string(text)));
    Notify();
}

// A missing or malformed attribute reads as 0: "3" gives 3, while "7" or "12" give 0.
std::uint8_t TCell::HyperlinkKind() const {
    const std::string kind = get_attribute(Attributes(), kTagHyperlinkKind);
    return kind.size() == 1 && kind[0] >= '0' && kind[0] <= '4' ? static_cast<std::uint8_t>(kind[0] - '0')
                                                                : 0;
}

// The range is checked before storing, so an invalid kind leaves the previous digit in place.
void TCell::SetHyperlinkKind(std::uint8_t kind) {
    if (kind > 4) throw EXLSError(kErrorInvalidProperty);
    set_attribute_value(kTagHyperlinkKind, std::string(1, static_cast<char>('0' + kind)));
}

std::string TCell::RichText() const {
    return get_attribute(Attributes(), kTagRichText);
}

void TCell::SetRichText(std::string_view descriptor) {
    if (RichText() == descriptor) return;
    set_attribute_value(kTagRichText, descriptor);
    Notify();
}

// An empty cell returns at once, without looking up its XF or number format.
std::u16string TCell::DisplayText() const {
    if (IsEmpty()) return {};
    const TFormatContext& context = Context();
    return DisplayTextOf(Value(), context.NumberFormats->Item(XF().FormatIndex), context);
}

std::u16string TCell::DisplayTextOf(const Variant& value, const TNumberFormat& format,
                                    const TFormatContext& context) {
    // While the state is not Finished, a built-in code is formatted from the code alone with an
    // empty format string. Otherwise the workbook's own format string is passed.
    const bool localized = format.Code <= kLastBuiltInCode && context.State != LoadState::Finished;
    return FormatValue(value, format.Code, localized ? std::u16string_view() : format.FormatString);
}

void TCell::AssignFrom(const TCell& source) {
    if (&source == this) return;
    // Cells of one collection share a pool, so string ids copy as they are. A cell from another
    // collection has its text re-interned here, because its ids index another pool.
    if (&source.Owner() == &Owner()) {
        payload_ = source.payload_;
        set_spare_bits(source.spare_bits());
    } else if (source.IsEmpty()) {
        payload_ = 0;
        set_spare_bits(0);
    } else {
        const Variant value = source.Value();
        if (value.Type() == VarType::OleStr)
            payload_ = Cells().Strings().Intern(value.OleStrValue());
        else if (value.Type() == VarType::String)
            payload_ = Cells().Strings().InternBytes(value.StringValue());
        else
            payload_ = source.payload_;
        set_spare_bits(source.spare_bits());
    }
    // The attribute string is copied into a new allocation, so the two cells never share one
    // string.
    attributes_ = source.attributes_ ? std::make_unique<std::string>(*source.attributes_) : nullptr;
    set_xf_index(source.XFIndex());
    if (source.Registered()) Notify();
}

}  // namespace xls
