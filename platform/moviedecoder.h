// moviedecoder.h - decoding a movie file into frames of plain pixels and its sound track into
// PCM, over libavformat, libavcodec and libswscale.
//
// The movie's first video stream is decoded; frames come out scaled to the output size as
// 0x00RRGGBB pixels. Its first sound stream, when it can be decoded, comes out as interleaved
// signed 16-bit samples at the track's own rate (other sample formats converted as the ffmpeg
// tools convert them by default: no dither, floats rounded to nearest and clipped), from the
// track's first packet on, the packets stored before the first picture included. Pictures and
// sound are read from the file in one pass: whichever the caller asks for first, what the file
// holds of the other meanwhile is kept for later. Main thread only.
#pragma once

#include <cstdint>

namespace plat {

class CMovieDecoder {
public:
    // Larger movies are not opened (a bad or hostile header cannot ask for a huge frame).
    static constexpr int MAX_SIDE = 4096;

    enum EFrame { eFrameReady, eFrameEnd, eFrameError };

    CMovieDecoder();
    ~CMovieDecoder();
    CMovieDecoder(const CMovieDecoder&) = delete;
    CMovieDecoder& operator=(const CMovieDecoder&) = delete;

    // Opens a movie (host path) and decodes its first frame, so that a file that opens is one
    // that plays. False, with nothing open, when the file is not a movie this decoder can show.
    bool open(const char* hostPath);
    void close();
    bool isOpen() const;

    // Size of the movie's pictures in pixels (0 when nothing is open).
    int width() const;
    int height() const;
    // Seconds per frame from the stream's frame rate (1/25 when the file does not say).
    double frameDuration() const;

    // Size of the frames handed out (initially the movie's size). False for sizes outside
    // 1 .. 2 x MAX_SIDE.
    bool setOutputSize(int width, int height);
    int outputWidth() const;
    int outputHeight() const;

    // The next frame: *pixels points at outputWidth x outputHeight pixels 0x00RRGGBB, rows
    // top-down, valid until the next call; *seconds is its display time from the movie's
    // start. eFrameEnd after the last frame; eFrameError when decoding cannot go on.
    EFrame nextFrame(const uint32_t** pixels, double* seconds);

    // The sound track: its rate in Hz and channel count (1 to 8), both 0 when the movie has no
    // track that can be decoded.
    int audioRate() const;
    int audioChannels() const;
    // Up to `frames` frames of the track into out (audioChannels() samples each); fewer only
    // at the track's end (0 from then on) or when a damaged file stops it.
    int readAudio(int16_t* out, int frames);

private:
    struct SState;
    SState* mState;
};

} // namespace plat
