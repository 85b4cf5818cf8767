// moviedecoder.cpp - movie frames through libavformat (demuxing), libavcodec (decoding) and
// libswscale (scaling and conversion to 0x00RRGGBB).
#include "platform/moviedecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "platform/hostalloc.h"

namespace plat {

struct CMovieDecoder::SState {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    double timeBase = 0.0;          // seconds per timestamp unit
    double frameDuration = 1.0 / 25.0;
    int width = 0, height = 0;
    int outWidth = 0, outHeight = 0;
    bool flushing = false;          // the file is read to its end; the decoder is draining
    bool primed = false;            // the first frame was decoded by open and is still due
    bool haveStart = false;
    double startSeconds = 0.0;
    int64_t framesOut = 0;
    HostVector<uint32_t> pixels;

    ~SState() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Decodes into `frame`; eFrameEnd after the last one.
    EFrame decode() {
        for (;;) {
            int result = avcodec_receive_frame(codec, frame);
            if (result == 0) return eFrameReady;
            if (result == AVERROR_EOF) return eFrameEnd;
            if (result != AVERROR(EAGAIN)) return eFrameError;
            if (flushing) return eFrameEnd;
            result = av_read_frame(format, packet);
            if (result < 0) {
                // End of the file (or a read error): drain what the decoder still holds.
                flushing = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) {
                // A damaged packet is dropped; the decoder conceals what it can.
                result = avcodec_send_packet(codec, packet);
                if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA) {
                    av_packet_unref(packet);
                    return eFrameError;
                }
            }
            av_packet_unref(packet);
        }
    }

    // Scales the decoded frame into `pixels`.
    bool convert() {
        if (frame->width <= 0 || frame->height <= 0 || frame->width > MAX_SIDE ||
            frame->height > MAX_SIDE)
            return false;
        scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                      AVPixelFormat(frame->format), outWidth, outHeight,
                                      AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return false;
        pixels.assign(size_t(outWidth) * size_t(outHeight), 0);
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr,
                              nullptr};
        int strides[4] = {outWidth * 4, 0, 0, 0};
        if (sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes,
                      strides) != outHeight)
            return false;
        for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;   // the scaler fills the unused byte
        return true;
    }

    double frameSeconds() {
        const int64_t stamp = frame->best_effort_timestamp;
        double seconds = stamp == AV_NOPTS_VALUE ? double(framesOut) * frameDuration
                                                 : double(stamp) * timeBase;
        if (!haveStart) {
            haveStart = true;
            startSeconds = seconds;
        }
        seconds -= startSeconds;
        return seconds < 0.0 ? 0.0 : seconds;
    }
};

CMovieDecoder::CMovieDecoder() : mState(nullptr) {}

CMovieDecoder::~CMovieDecoder() {
    close();
}

bool CMovieDecoder::open(const char* hostPath) {
    close();
    if (!hostPath || !*hostPath) return false;
    av_log_set_level(AV_LOG_QUIET);
    auto* s = new SState;
    mState = s;
    bool ok = avformat_open_input(&s->format, hostPath, nullptr, nullptr) == 0 &&
              avformat_find_stream_info(s->format, nullptr) >= 0;
    const AVCodec* codec = nullptr;
    if (ok) {
        s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        ok = s->stream >= 0 && codec != nullptr;
    }
    if (ok) {
        AVStream* stream = s->format->streams[s->stream];
        s->codec = avcodec_alloc_context3(codec);
        ok = s->codec && avcodec_parameters_to_context(s->codec, stream->codecpar) >= 0 &&
             avcodec_open2(s->codec, codec, nullptr) == 0;
        if (ok) {
            s->timeBase = av_q2d(stream->time_base);
            AVRational rate = stream->avg_frame_rate;
            if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
            if (rate.num > 0 && rate.den > 0) s->frameDuration = av_q2d(av_inv_q(rate));
            s->width = s->codec->width;
            s->height = s->codec->height;
            ok = s->width > 0 && s->height > 0 && s->width <= MAX_SIDE && s->height <= MAX_SIDE;
        }
    }
    if (ok) {
        s->packet = av_packet_alloc();
        s->frame = av_frame_alloc();
        ok = s->packet && s->frame;
    }
    if (ok) {
        // A movie opens only when a first picture comes out of it.
        s->outWidth = s->width;
        s->outHeight = s->height;
        ok = s->decode() == eFrameReady && s->frame->width > 0 && s->frame->height > 0;
        s->primed = ok;
    }
    if (!ok) close();
    return ok;
}

void CMovieDecoder::close() {
    delete mState;
    mState = nullptr;
}

bool CMovieDecoder::isOpen() const {
    return mState != nullptr;
}

int CMovieDecoder::width() const {
    return mState ? mState->width : 0;
}

int CMovieDecoder::height() const {
    return mState ? mState->height : 0;
}

double CMovieDecoder::frameDuration() const {
    return mState ? mState->frameDuration : 1.0 / 25.0;
}

bool CMovieDecoder::setOutputSize(int width, int height) {
    if (!mState || width < 1 || height < 1 || width > 2 * MAX_SIDE || height > 2 * MAX_SIDE)
        return false;
    mState->outWidth = width;
    mState->outHeight = height;
    return true;
}

int CMovieDecoder::outputWidth() const {
    return mState ? mState->outWidth : 0;
}

int CMovieDecoder::outputHeight() const {
    return mState ? mState->outHeight : 0;
}

CMovieDecoder::EFrame CMovieDecoder::nextFrame(const uint32_t** pixels, double* seconds) {
    if (!mState) return eFrameError;
    SState& s = *mState;
    if (s.primed) {
        s.primed = false;
    } else {
        const EFrame result = s.decode();
        if (result != eFrameReady) return result;
    }
    if (!s.convert()) return eFrameError;
    const double at = s.frameSeconds();
    ++s.framesOut;
    if (pixels) *pixels = s.pixels.data();
    if (seconds) *seconds = at;
    return eFrameReady;
}

} // namespace plat
