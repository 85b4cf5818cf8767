// bytestream.cpp - the C-library file stream of the codecs.
#include "foundation/bytestream.h"

int CFileStream::readByte() {
    const int c = std::getc(mFile);
    return c == EOF ? -1 : c;
}

bool CFileStream::writeByte(uint8_t value) { return std::putc(value, mFile) != EOF; }
