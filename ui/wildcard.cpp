// wildcard.cpp - the toolkit's file-name pattern match ("*" and "?"), on the one matcher of the
// string helpers.
#include "ui/wildcard.h"

#include "foundation/strutil.h"

int matchWildcard(const char* pattern, const char* text, int caseSensitive) {
    return wildcardMatch(pattern, text, caseSensitive != 0) ? 1 : 0;
}
