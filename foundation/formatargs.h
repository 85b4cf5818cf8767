// formatargs.h - formats the variable arguments of a printf-style function into a buffer on
// its stack, for the many "print" calls that format first and then draw or log the text.
#pragma once

#include <cstdarg>
#include <cstdio>

// Declares char buffer[size] and formats into it the variable arguments that follow the
// calling function's parameter `format`; text that does not fit is cut (always terminated).
#define FORMAT_ARGS(buffer, size, format)                                                       \
    char buffer[size];                                                                          \
    do {                                                                                        \
        va_list formatArgs_;                                                                    \
        va_start(formatArgs_, format);                                                          \
        std::vsnprintf(buffer, sizeof buffer, format, formatArgs_);                             \
        va_end(formatArgs_);                                                                    \
    } while (0)
