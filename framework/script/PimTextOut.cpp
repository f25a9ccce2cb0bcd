/*
 * Builds indented text in Write and passes it on through the virtual Output, which is where the
 * classes differ: the base drops it, the buffer keeps it, the two streams append it. The formatted
 * writers end in Write too, so indentation applies to them as well.
 */
#include "framework/script/PimTextOut.h"

#include "framework/script/PimText.h"

void CPimTextOut::Write(std::string_view text) {
    std::string built;
    built.reserve(text.size());
    for (char c : text) {
        if (m_atLineStart) {
            built += m_indentation;
        }
        built.push_back(c);
        // Kept between calls, so a line begun in one write is continued by the next without a
        // second indentation.
        m_atLineStart = c == '\n';
    }
    Output(built);
}

void CPimTextOut::WriteFormatV(const char* format, va_list arguments) { Write(PimFormatStringV(format, arguments)); }

void CPimTextOut::WriteFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    WriteFormatV(format, arguments);
    va_end(arguments);
}

void CPimTextOut::Indent(int step) {
    // Computed in a wider signed type, so a negative step larger than the indentation gives a
    // negative length, which becomes zero below.
    const long long length = static_cast<long long>(m_indentation.size()) + step;
    m_indentation.assign(length > 0 ? static_cast<std::size_t>(length) : 0u, ' ');
}

int CPimTextOut::Ask(int /*buttons*/, std::string_view /*text*/, int /*icon*/) { return 0; }

void CPimTextOut::Output(std::string_view /*text*/) {}

// Replaces rather than appends, so a second write before Flush discards the first.
void CPimTextOutBuffer::Output(std::string_view text) { m_text.assign(text); }

void CPimTextOutBuffer::Flush(CPimTextOut* target) {
    // Taken out first, so that a target writing back into this buffer is safe.
    const std::string text = std::move(m_text);
    m_text.clear();
    if (target && !text.empty()) {
        target->Write(text);
    }
}

void CPimTextOutStringStream::Output(std::string_view text) { m_stream << text; }

void CPimTextOutFStream::Output(std::string_view text) { m_stream << text; }
