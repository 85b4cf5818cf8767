// mp3decoder.h - the MPEG audio decoder: 16-bit PCM, interleaved by channel, from an MPEG audio
// file of the sound folder, a piece at a time. One object per stream; one thread at a time.
#pragma once

#include <cstdint>

class CMP3Decoder {
public:
    CMP3Decoder();
    ~CMP3Decoder();
    CMP3Decoder(const CMP3Decoder&) = delete;
    CMP3Decoder& operator=(const CMP3Decoder&) = delete;

    // Opens the file of the sound folder and reads its first header; true when it can be read.
    bool open(const char* fileName);
    // Decodes up to `frames` frames into dest; fewer only at the end of the stream.
    int32_t read(void* dest, int32_t frames);
    // Positions the stream at a frame; true on success.
    bool seek(int32_t frame);
    void close();

    char name[256];   // the file name, for messages
    int32_t rate = 0; // Hz
    int32_t channels = 0;
};
