// mp3decoder.cpp - the MPEG audio decoder.
#include "sound/mp3decoder.h"

// STAND-IN: the MPEG audio decoder and stream replace this decoder, which opens nothing: every
// MP3 start fails with "can't get sample".

CMP3Decoder::CMP3Decoder() : name{} {}

CMP3Decoder::~CMP3Decoder() { close(); }

bool CMP3Decoder::open(const char*) { return false; }

int32_t CMP3Decoder::read(void*, int32_t) { return 0; }

bool CMP3Decoder::seek(int32_t) { return false; }

void CMP3Decoder::close() { name[0] = 0; }
