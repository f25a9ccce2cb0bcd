/*
 * Formats diagnostics onto a text output. Both variadic writers pass their arguments to
 * WriteErrorV, which drops the message when the output is null.
 */
#include "framework/script/PimErrorOutput.h"

#include "framework/script/PimTextOut.h"

#include <cstdarg>

namespace {

CPimTextOut* (*g_errorOutputSource)() = nullptr;

void WriteErrorV(CPimTextOut* out, const char* format, va_list arguments) {
    if (out) {
        out->WriteFormatV(format, arguments);
    }
}

} // namespace

void PimWriteErrorTo(CPimTextOut* out, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    WriteErrorV(out, format, arguments);
    va_end(arguments);
}

void PimSetErrorOutputSource(CPimTextOut* (*source)()) { g_errorOutputSource = source; }

void PimWriteError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The source is asked again for each message, so a changed output takes effect with the next
    // one.
    WriteErrorV(g_errorOutputSource ? g_errorOutputSource() : nullptr, format, arguments);
    va_end(arguments);
}
