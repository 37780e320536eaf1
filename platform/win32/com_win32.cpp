// COM services of Windows for the plug-in boundary: the system's text of an HRESULT, and the creation
// of a registered class's object here or on another computer through DCOM.
#include "platform/com.hpp"

#include <cstdio>

#include "platform/win32/win32_support.hpp"

namespace platform {

namespace {

// Returns the system's text for the code, or an empty string when there is none; FormatMessageW
// allocates the buffer, which LocalFree releases, and trailing spaces and line breaks are cut off.
std::wstring format_message(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) LocalFree(buffer);
    const std::size_t end = text.find_last_not_of(L" \t\r\n");
    text.erase(end == std::wstring::npos ? 0 : end + 1);
    return text;
}

std::wstring computer_name(COMPUTER_NAME_FORMAT format) {
    DWORD size = 0;
    GetComputerNameExW(format, nullptr, &size);  // asks for the size, the terminator included
    // A size of 0 means even the size query failed, so the name counts as unknown.
    if (size == 0) return {};
    std::wstring name(size, L'\0');
    if (!GetComputerNameExW(format, name.data(), &size)) return {};
    // On success size holds the length without the terminator, so the string loses it here.
    name.resize(size);
    return name;
}

// An empty b never matches, so an unknown computer name cannot make a name local. The comparison
// ignores case.
bool same_name(const std::wstring& a, const std::wstring& b) {
    return !b.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::string com_error_message(HRESULT code) {
    std::wstring text = format_message(static_cast<DWORD>(code));
    // Some systems know the texts of Win32 errors only by their plain numbers, not as HRESULTs.
    if (text.empty() && HRESULT_FACILITY(code) == FACILITY_WIN32)
        text = format_message(static_cast<DWORD>(HRESULT_CODE(code)));
    if (!text.empty()) return win32::narrow(text);
    char fallback[32];
    // Without a system text, the code is shown as eight hexadecimal digits.
    std::snprintf(fallback, sizeof fallback, "COM error 0x%08lX", static_cast<unsigned long>(code));
    return fallback;
}

bool is_local_computer(std::string_view computer) {
    std::wstring name = win32::wide(computer);
    // Leading backslashes are dropped, so "\\name" and "name" compare alike.
    name.erase(0, name.find_first_not_of(L'\\'));
    if (name.empty() || name == L"." || same_name(name, L"localhost")) return true;
    for (const COMPUTER_NAME_FORMAT format :
         {ComputerNameNetBIOS, ComputerNameDnsHostname, ComputerNameDnsFullyQualified}) {
        if (same_name(name, computer_name(format))) return true;
    }
    return false;
}

HRESULT create_object_on_computer(std::string_view prog_id, std::string_view computer, const IID& iid,
                                  IUnknown** object) {
    *object = nullptr;
    CLSID class_id{};
    const std::wstring id = win32::wide(prog_id);
    HRESULT result = CLSIDFromProgID(id.c_str(), &class_id);
    if (FAILED(result)) return result;

    std::wstring server_name = win32::wide(computer);
    COSERVERINFO server{};
    server.pwszName = server_name.data();
    const bool local = is_local_computer(computer);
    MULTI_QI query{&iid, nullptr, S_OK};
    // A local computer allows any server context and passes no server info; any other name asks
    // for a local or remote server on that computer.
    result = CoCreateInstanceEx(class_id, nullptr,
                                local ? CLSCTX_SERVER : CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                local ? nullptr : &server, 1, &query);
    if (FAILED(result)) {
        if (query.pItf != nullptr) query.pItf->Release();
        return result;
    }
    // The call as a whole can succeed while the one requested interface fails, so both results are
    // checked.
    if (FAILED(query.hr)) {
        if (query.pItf != nullptr) query.pItf->Release();
        return query.hr;
    }
    *object = query.pItf;
    return S_OK;
}

}  // namespace platform
