// The text of system errors and the wide strings of the W functions.
#include "platform/win32/win32_support.hpp"

#include <cstdio>

#include "platform/code_page.hpp"

namespace platform::win32 {

namespace {

// Asks the system's message table for the text of a code; language 0 lets the system choose the
// language, and a code it does not know gives an empty string rather than an error.
std::string message_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the buffer itself, so it is
    // released with LocalFree whenever a pointer came back, even if the length is zero.
    std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) LocalFree(buffer);
    // System texts end in CR LF, sometimes after a space; trimming them lets with_code append "
    // (code)" on the same line.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return narrow(text);
}

// The structured-storage codes of winerror.h, for systems whose message table lacks their texts.
const char* storage_code_name(DWORD code) {
    // Any other code gives null, so system_message keeps its empty text and with_code falls back
    // to "system error".
    switch (code) {
        case 0x80030001:
            return "STG_E_INVALIDFUNCTION";
        case 0x80030002:
            return "STG_E_FILENOTFOUND";
        case 0x80030003:
            return "STG_E_PATHNOTFOUND";
        case 0x80030004:
            return "STG_E_TOOMANYOPENFILES";
        case 0x80030005:
            return "STG_E_ACCESSDENIED";
        case 0x80030008:
            return "STG_E_INSUFFICIENTMEMORY";
        case 0x80030009:
            return "STG_E_INVALIDPOINTER";
        case 0x8003001D:
            return "STG_E_WRITEFAULT";
        case 0x8003001E:
            return "STG_E_READFAULT";
        case 0x80030020:
            return "STG_E_SHAREVIOLATION";
        case 0x80030021:
            return "STG_E_LOCKVIOLATION";
        case 0x80030050:
            return "STG_E_FILEALREADYEXISTS";
        case 0x80030057:
            return "STG_E_INVALIDPARAMETER";
        case 0x80030070:
            return "STG_E_MEDIUMFULL";
        case 0x800300FB:
            return "STG_E_INVALIDHEADER";
        case 0x800300FC:
            return "STG_E_INVALIDNAME";
        case 0x80030102:
            return "STG_E_REVERTED";
        case 0x80030103:
            return "STG_E_CANTSAVE";
        case 0x80030104:
            return "STG_E_OLDFORMAT";
        case 0x80030105:
            return "STG_E_OLDDLL";
        case 0x80030106:
            return "STG_E_SHAREREQUIRED";
        case 0x80030107:
            return "STG_E_NOTFILEBASEDSTORAGE";
        case 0x80030108:
            return "STG_E_EXTANTMARSHALLINGS";
        case 0x80030109:
            return "STG_E_DOCFILECORRUPT";
        case 0x800300FF:
            return "STG_E_INVALIDFLAG";
        default:
            return nullptr;
    }
}

// Joins a text and its code in the given format: an empty text with 5 gives "system error 5", and
// "Access is denied." with 5 gives "Access is denied. (5)". Sixteen bytes hold the widest case,
// ten characters of "0x%08lX" and the terminator.
std::string with_code(std::string text, unsigned long code, const char* format) {
    char number[16];
    std::snprintf(number, sizeof number, format, code);
    return text.empty() ? std::string("system error ") + number : text + " (" + number + ")";
}

}  // namespace

// HRESULTs are shown in hex with eight digits, as 0x80030002, and reach the storage names only
// when the message table has no text.
std::string system_message(HRESULT code) {
    std::string text = message_text(static_cast<DWORD>(code));
    if (text.empty()) {
        if (const char* name = storage_code_name(static_cast<DWORD>(code))) text = name;
    }
    return with_code(text, static_cast<unsigned long>(code), "0x%08lX");
}

// Win32 error numbers from GetLastError are shown in decimal, with no storage-name fallback.
std::string system_message_of_error(DWORD error) {
    return with_code(message_text(error), error, "%lu");
}

HFONT create_font(const FontSpec& font) {
    // LOGFONT keeps 31 characters of a face name.
    const std::wstring face = wide(std::u16string_view(font.face).substr(0, LF_FACESIZE - 1));
    // The em height is negated: a negative height asks GDI to match the character height rather
    // than the cell height.
    return CreateFontW(-font.em_height, 0, 0, 0, font.weight, font.italic, font.underline, font.strike_out,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

// Code page bytes go through UTF-16; a Windows wchar_t is 16 bits, so each unit copies across
// unchanged.
std::wstring wide(std::string_view bytes) {
    const std::u16string text = to_utf16(ansi_code_page(), bytes);
    return std::wstring(text.begin(), text.end());
}

std::wstring wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

// The reverse of wide: wide text is brought back to the ANSI code page, the encoding of the
// program's other narrow strings.
std::string narrow(std::wstring_view text) {
    return from_utf16(ansi_code_page(), std::u16string(text.begin(), text.end()));
}

}  // namespace platform::win32
