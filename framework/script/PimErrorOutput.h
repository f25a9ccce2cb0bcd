#pragma once

class CPimTextOut;

// Formats one diagnostic line onto `out`; nothing when there is no output.
void PimWriteErrorTo(CPimTextOut* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats one line onto the framework's error output; nothing when none is installed.
void PimWriteError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Where PimWriteError finds the framework's error output: the framework root, which
// is built above the script readers, installs its own when it is created.
void PimSetErrorOutputSource(CPimTextOut* (*source)());
