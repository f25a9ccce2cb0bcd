/*
 * Turns a printf-style call into one WriteFormatV call on the given output, between va_start and
 * va_end.
 */
#include "framework/core/PimErrorOutput.h"

#include "framework/core/PimTextOut.h"

#include <cstdarg>

void PimWriteErrorTo(CPimTextOut* out, const char* format, ...) {
    if (!out) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    out->WriteFormatV(format, arguments);
    va_end(arguments);
}
