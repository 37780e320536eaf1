// TFormatContext: the workbook's format tables and load state, which every sheet and item reaches
// through its collection.
#pragma once

#include <cstdint>

namespace xls {

class TVirtualFontTable;
class TVirtualXFTable;
class TFormatStrings;

// 0: not loading; 1: the reader is reading the workbook stream (new cells then do not take their row
// and column formats); 2: the last read has finished (built-in number formats then display with the
// strings the file gave them).
enum class LoadState : std::uint8_t { Idle = 0, Reading = 1, Finished = 2 };

struct TFormatContext {
    TVirtualFontTable* Fonts = nullptr;
    TVirtualXFTable* XFs = nullptr;
    TFormatStrings* NumberFormats = nullptr;
    LoadState State = LoadState::Idle;
};

}  // namespace xls
