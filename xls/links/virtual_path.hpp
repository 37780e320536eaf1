// The encoded file names of external documents in SUPBOOK records ([MS-XLS] VirtualPath).
#pragma once

#include <string>
#include <string_view>

namespace xls {

// C:\dir\Book.xls becomes 0x0001 0x0001 "Cdir" 0x0003 "Book.xls"; \\server\share\a.xls becomes
// 0x0001 0x0001 "@server" 0x0003 "share" 0x0003 "a.xls"; a text holding "|" (a DDE link) gets no prefix.
std::u16string encode_file_name(std::u16string_view file_name);
// The inverse for a name that starts with 0x0001; any other name comes back unchanged.
std::u16string decode_file_name(std::u16string_view encoded);

}  // namespace xls
