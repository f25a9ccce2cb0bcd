#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The script is Shift_JIS (Windows code page 932) on disk with CRLF or LF line
// ends; everything after loading works on UTF-8 with LF. False when the bytes are
// not valid CP932 (also a double-byte character cut by the end of the file);
// `badOffset` then tells where the first invalid byte is.
bool PimConvertScriptText(std::string_view shiftJis, std::string& utf8, std::size_t* badOffset = nullptr);
