// moviedecoder.h - decoding a movie file into frames of plain pixels, over libavformat,
// libavcodec and libswscale.
//
// Only the movie's first video stream is decoded; sound tracks are not read. Frames come out
// scaled to the output size as 0x00RRGGBB pixels. Main thread only.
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

private:
    struct SState;
    SState* mState;
};

} // namespace plat
