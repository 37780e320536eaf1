// TVirtualFontTable: the workbook's fonts without duplicates, with the copy-on-write Scratch, the FONT
// body, the rich-text run descriptor and text measuring.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_metrics.hpp"
#include "xls/formats/font_record.hpp"
#include "xls/formats/virtual_data_table.hpp"

namespace xls {

class TVirtualFontTable {
public:
    // Holds the default font (Arial 10, automatic colour) at position 0.
    TVirtualFontTable();
    ~TVirtualFontTable();
    TVirtualFontTable(const TVirtualFontTable&) = delete;
    TVirtualFontTable& operator=(const TVirtualFontTable&) = delete;

    std::int32_t Count() const { return data_.Count(); }
    // A copy of the font at a position; std::out_of_range outside the table.
    TFontRecord Item(std::int32_t position) const;

    // Copies font i into the Scratch and remembers its bytes as the Scratch key.
    TFontRecord& LoadScratch(std::int32_t position);
    // The copy-on-write step: the first position holding a font equal to the Scratch, appended when new.
    std::int32_t StoreScratch();
    // Appends the Scratch without deduplication (the reader, so that positions follow the file).
    std::int32_t AppendScratch();
    // The Scratch becomes the default font and its key is cleared.
    TFontRecord& ResetScratch();
    TFontRecord& Scratch() { return scratch_; }
    // Empties the table and resets the Scratch.
    void Clear();

    // FONT body ([MS-XLS] 2.4.122). Decode raises FormatRecordError for a body too short for a field
    // or a height that does not fit 16 bits in points.
    static std::vector<std::uint8_t> Encode(const TFontRecord& font);
    static TFontRecord Decode(std::span<const std::uint8_t> body);

    // Width and height in screen pixels of a text in the font at a position; an empty text is 0 x 0.
    platform::TextExtent MeasureText(std::u16string_view text, std::int32_t position) const;
    // The extent of a rich text for row and column autofit (at least 12 for a non-empty text). The
    // fonts of the descriptor are measured without being added to the table.
    std::int32_t RichTextExtent(std::u16string_view text, std::int32_t rotation, std::string_view descriptor,
                                std::int32_t base) const;
    // The same for a text of one font, given as the measurer's font: a caller that measures many texts
    // in few fonts makes each font's spec once (SpecOf).
    std::int32_t PlainTextExtent(std::u16string_view text, std::int32_t rotation,
                                 const platform::FontSpec& font) const;
    static platform::FontSpec SpecOf(const TFontRecord& font);

    // Rich-text run descriptor (the "R" attribute): one entry "first-last(style-list);" for a font.
    std::string FontToRunText(std::int32_t first, std::int32_t last, std::int32_t position) const;
    // The font position of a style list applied to the base font (the base itself when no key is found).
    std::int32_t RunTextToFont(std::string_view style_list, std::int32_t base);
    // Formatting runs of the string table (4 bytes each) and of text objects (8 bytes each), with BIFF
    // font indexes. Non-numeric positions raise EConvertError.
    std::vector<std::uint8_t> DescriptorToSSTRuns(std::string_view descriptor, std::int32_t base);
    std::vector<std::uint8_t> DescriptorToTXORuns(std::string_view descriptor, std::int32_t base);

private:
    platform::TextExtent measure_font(const TFontRecord& font, std::u16string_view text) const;
    platform::TextExtent measure_spec(const platform::FontSpec& font, std::u16string_view text) const;

    TVirtualDataTable data_;
    TFontRecord scratch_;
    std::string scratch_key_;
    mutable std::unique_ptr<platform::TextMeasurer> measurer_;  // opened on the first measurement
};

}  // namespace xls
