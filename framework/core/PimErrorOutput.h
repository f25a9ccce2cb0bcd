#pragma once

class CPimTextOut;

// Formats one diagnostic line onto `out`; nothing when there is no output.
void PimWriteErrorTo(CPimTextOut* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
