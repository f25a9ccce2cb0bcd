/*
 * Converts a whole CP932 text to UTF-8 with one iconv call, then squeezes CRLF to LF inside the
 * same buffer. The caller's string is assigned in the last step, so after a failure it still holds
 * its old content. The iconv handle belongs to one call and is closed on every return path.
 */
#include "framework/script/PimScriptEncoding.h"

#include <cerrno>
#include <iconv.h>

namespace {

class CIconv {
public:
    CIconv() : m_handle(iconv_open("UTF-8", "CP932")) {}
    ~CIconv() {
        if (Valid()) {
            iconv_close(m_handle);
        }
    }
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;

    bool Valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_handle; }

private:
    iconv_t m_handle;
};

}  // namespace

bool PimConvertScriptText(std::string_view shiftJis, std::string& utf8, std::size_t* badOffset) {
    CIconv converter;
    if (!converter.Valid()) {
        if (badOffset) {
            *badOffset = 0;
        }
        return false;
    }
    // A CP932 character of one or two bytes becomes at most three UTF-8 bytes.
    std::string out(shiftJis.size() * 3 + 4, '\0');
    // iconv takes a non-const input pointer but only advances it; the bytes are not written.
    char* in = const_cast<char*>(shiftJis.data());
    std::size_t inLeft = shiftJis.size();
    char* outPos = out.data();
    std::size_t outLeft = out.size();
    if (iconv(converter.Get(), &in, &inLeft, &outPos, &outLeft) == static_cast<std::size_t>(-1)) {
        // iconv leaves `in` at the start of the sequence it rejected, so the distance from the
        // beginning is the byte offset.
        if (badOffset) {
            *badOffset = static_cast<std::size_t>(in - shiftJis.data());
        }
        return false;
    }
    out.resize(out.size() - outLeft);

    // Windows text mode reads CRLF as LF; a lone CR stays.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The CR is dropped and the LF is copied on the next turn: "a\r\r\nb" gives "a\r\nb",
        // since only the second CR stands directly before the LF.
        if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') {
            continue;
        }
        out[kept++] = out[i];
    }
    out.resize(kept);
    utf8 = std::move(out);
    return true;
}
