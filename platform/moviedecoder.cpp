// moviedecoder.cpp - movie frames through libavformat (demuxing), libavcodec (decoding) and
// libswscale (scaling and conversion to 0x00RRGGBB), and the sound track to 16-bit PCM.
//
// The libav libraries are loaded when the first movie opens, not linked into the program: they
// bring well over a hundred shared libraries with them, which a run without movies never needs.
// (Some are written in C++ and allocate through the program's global operator new; those are
// host blocks, which the leak report leaves out.) Once loaded they stay (several of them cannot
// give back what they took when unloaded).
#include "platform/moviedecoder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "platform/hostalloc.h"

namespace plat {
namespace {

// The libav functions the decoder calls, looked up in the loaded libraries.
struct SLibAv {
    void* util = nullptr;
    void* scale = nullptr;
    void* codec = nullptr;
    void* format = nullptr;

    decltype(&av_log_set_level) logSetLevel = nullptr;
    decltype(&av_frame_alloc) frameAlloc = nullptr;
    decltype(&av_frame_free) frameFree = nullptr;
    decltype(&sws_getCachedContext) swsGetCachedContext = nullptr;
    decltype(&sws_scale) swsScale = nullptr;
    decltype(&sws_freeContext) swsFreeContext = nullptr;
    decltype(&avcodec_alloc_context3) codecAllocContext = nullptr;
    decltype(&avcodec_parameters_to_context) codecParametersToContext = nullptr;
    decltype(&avcodec_open2) codecOpen = nullptr;
    decltype(&avcodec_free_context) codecFreeContext = nullptr;
    decltype(&avcodec_send_packet) codecSendPacket = nullptr;
    decltype(&avcodec_receive_frame) codecReceiveFrame = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&av_packet_move_ref) packetMoveRef = nullptr;
    decltype(&avformat_open_input) formatOpenInput = nullptr;
    decltype(&avformat_find_stream_info) formatFindStreamInfo = nullptr;
    decltype(&av_find_best_stream) findBestStream = nullptr;
    decltype(&av_read_frame) readFrame = nullptr;
    decltype(&avformat_close_input) formatCloseInput = nullptr;
};

SLibAv sAv;

void* openLibrary(const char* name, int major) {
    char soname[64];
    std::snprintf(soname, sizeof soname, "lib%s.so.%d", name, major);
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

template <class F>
bool find(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

void unloadLibAv() {
    for (void* library : {sAv.format, sAv.codec, sAv.scale, sAv.util})
        if (library) dlclose(library);
    sAv = SLibAv();
}

// Loads the libraries once for the rest of the run; false when they cannot be loaded.
bool loadLibAv() {
    if (sAv.format) return true;
    sAv.util = openLibrary("avutil", LIBAVUTIL_VERSION_MAJOR);
    sAv.scale = openLibrary("swscale", LIBSWSCALE_VERSION_MAJOR);
    sAv.codec = openLibrary("avcodec", LIBAVCODEC_VERSION_MAJOR);
    sAv.format = openLibrary("avformat", LIBAVFORMAT_VERSION_MAJOR);
    const bool ok =
        sAv.util && sAv.scale && sAv.codec && sAv.format &&
        find(sAv.util, "av_log_set_level", sAv.logSetLevel) &&
        find(sAv.util, "av_frame_alloc", sAv.frameAlloc) &&
        find(sAv.util, "av_frame_free", sAv.frameFree) &&
        find(sAv.scale, "sws_getCachedContext", sAv.swsGetCachedContext) &&
        find(sAv.scale, "sws_scale", sAv.swsScale) &&
        find(sAv.scale, "sws_freeContext", sAv.swsFreeContext) &&
        find(sAv.codec, "avcodec_alloc_context3", sAv.codecAllocContext) &&
        find(sAv.codec, "avcodec_parameters_to_context", sAv.codecParametersToContext) &&
        find(sAv.codec, "avcodec_open2", sAv.codecOpen) &&
        find(sAv.codec, "avcodec_free_context", sAv.codecFreeContext) &&
        find(sAv.codec, "avcodec_send_packet", sAv.codecSendPacket) &&
        find(sAv.codec, "avcodec_receive_frame", sAv.codecReceiveFrame) &&
        find(sAv.codec, "av_packet_alloc", sAv.packetAlloc) &&
        find(sAv.codec, "av_packet_free", sAv.packetFree) &&
        find(sAv.codec, "av_packet_unref", sAv.packetUnref) &&
        find(sAv.codec, "av_packet_move_ref", sAv.packetMoveRef) &&
        find(sAv.format, "avformat_open_input", sAv.formatOpenInput) &&
        find(sAv.format, "avformat_find_stream_info", sAv.formatFindStreamInfo) &&
        find(sAv.format, "av_find_best_stream", sAv.findBestStream) &&
        find(sAv.format, "av_read_frame", sAv.readFrame) &&
        find(sAv.format, "avformat_close_input", sAv.formatCloseInput);
    if (!ok) {
        unloadLibAv(); // an incomplete set (another version installed) is not kept
        return false;
    }
    sAv.logSetLevel(AV_LOG_QUIET);
    return true;
}

// Video packets the sound track reads past, kept for the pictures: enough for several seconds
// of any movie, and a bound on what a file without sound where it claims some can make us keep.
constexpr size_t MAX_PENDING_PACKETS = 1024;
constexpr int MAX_AUDIO_CHANNELS = 8;
constexpr int MAX_AUDIO_RATE = 384000;

// One sample of a decoded sound frame as a signed 16-bit value, converted as the ffmpeg tools
// convert by default.
int16_t sampleOf(const AVFrame& frame, int channel, int channels, int index) {
    const AVSampleFormat format = AVSampleFormat(frame.format);
    const bool planar = format >= AV_SAMPLE_FMT_U8P && format != AV_SAMPLE_FMT_S64;
    const AVSampleFormat packed = format == AV_SAMPLE_FMT_S64P ? AV_SAMPLE_FMT_S64
                                  : planar ? AVSampleFormat(format - AV_SAMPLE_FMT_U8P)
                                           : format;
    static const int BYTES[] = {1, 2, 4, 4, 8};
    const int bytes = packed == AV_SAMPLE_FMT_S64 ? 8 : BYTES[packed];
    const uint8_t* p =
        planar ? frame.extended_data[channel] + size_t(index) * size_t(bytes)
               : frame.extended_data[0] +
                     (size_t(index) * size_t(channels) + size_t(channel)) * size_t(bytes);
    const auto clip = [](long v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
    switch (packed) {
    case AV_SAMPLE_FMT_U8:
        return int16_t((int(*p) - 0x80) * 256);
    case AV_SAMPLE_FMT_S16: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case AV_SAMPLE_FMT_S32: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return int16_t(v >> 16);
    }
    case AV_SAMPLE_FMT_FLT: {
        float v;
        std::memcpy(&v, p, 4);
        return std::isnan(v) ? 0
                             : clip(std::lrintf(std::fmax(std::fmin(v, 2.0f), -2.0f) * 32768.0f));
    }
    case AV_SAMPLE_FMT_DBL: {
        double v;
        std::memcpy(&v, p, 8);
        return std::isnan(v) ? 0 : clip(std::lrint(std::fmax(std::fmin(v, 2.0), -2.0) * 32768.0));
    }
    case AV_SAMPLE_FMT_S64: {
        int64_t v;
        std::memcpy(&v, p, 8);
        return int16_t(v >> 48);
    }
    default:
        return 0;
    }
}

bool isKnownSampleFormat(int format) {
    return format >= AV_SAMPLE_FMT_U8 && format <= AV_SAMPLE_FMT_S64P;
}

} // namespace

struct CMovieDecoder::SState {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    double timeBase = 0.0; // seconds per timestamp unit
    double frameDuration = 1.0 / 25.0;
    int width = 0, height = 0;
    int outWidth = 0, outHeight = 0;
    bool flushing = false; // the pictures are read to their end; the decoder drains
    bool primed = false;   // the first frame was decoded by open and is still due
    bool haveStart = false;
    double startSeconds = 0.0;
    int64_t framesOut = 0;
    HostVector<uint32_t> pixels;

    // The sound track.
    AVCodecContext* audio = nullptr;
    AVFrame* audioFrame = nullptr;
    int audioStream = -1;
    int audioRate = 0, audioChannels = 0; // 0 channels: no track
    HostVector<int16_t> pcm;              // decoded, from pcmRead on not yet taken
    size_t pcmRead = 0;
    bool audioEnded = false;            // nothing more will be decoded
    bool fileEnded = false;             // every packet of the file was read
    HostVector<AVPacket*> pendingVideo; // pictures' packets read ahead for the sound

    ~SState() {
        for (AVPacket*& p : pendingVideo) sAv.packetFree(&p);
        sAv.frameFree(&audioFrame);
        sAv.codecFreeContext(&audio);
        sAv.swsFreeContext(scaler);
        sAv.frameFree(&frame);
        sAv.packetFree(&packet);
        sAv.codecFreeContext(&codec);
        sAv.formatCloseInput(&format);
    }

    // Opens the first sound stream; without one (or one that cannot be decoded) the movie has
    // no track.
    void openAudio() {
        const AVCodec* decoder = nullptr;
        const int found = sAv.findBestStream(format, AVMEDIA_TYPE_AUDIO, -1, stream, &decoder, 0);
        if (found < 0 || !decoder) return;
        audio = sAv.codecAllocContext(decoder);
        audioFrame = sAv.frameAlloc();
        const bool ok =
            audio && audioFrame &&
            sAv.codecParametersToContext(audio, format->streams[found]->codecpar) >= 0 &&
            sAv.codecOpen(audio, decoder, nullptr) == 0 && audio->ch_layout.nb_channels >= 1 &&
            audio->ch_layout.nb_channels <= MAX_AUDIO_CHANNELS && audio->sample_rate >= 1 &&
            audio->sample_rate <= MAX_AUDIO_RATE;
        if (!ok) {
            sAv.frameFree(&audioFrame);
            sAv.codecFreeContext(&audio);
            return;
        }
        audioStream = found;
        audioRate = audio->sample_rate;
        audioChannels = audio->ch_layout.nb_channels;
    }

    // Decodes a packet of the sound track (null: the end) into pcm.
    void feedAudio(const AVPacket* p) {
        if (!audio || audioEnded) return;
        const int sent = sAv.codecSendPacket(audio, p);
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA &&
            sent != AVERROR_EOF) {
            audioEnded = true; // the sound stops; the pictures go on
            return;
        }
        for (;;) {
            const int result = sAv.codecReceiveFrame(audio, audioFrame);
            // Nothing more for now; a damaged packet gave nothing; the end or a fault.
            if (result == AVERROR(EAGAIN) || result == AVERROR_INVALIDDATA) return;
            if (result != 0) {
                audioEnded = true;
                return;
            }
            const AVFrame& f = *audioFrame;
            if (f.ch_layout.nb_channels == audioChannels && isKnownSampleFormat(f.format) &&
                f.nb_samples > 0)
                for (int i = 0; i < f.nb_samples; ++i)
                    for (int c = 0; c < audioChannels; ++c)
                        pcm.push_back(sampleOf(f, c, audioChannels, i));
        }
    }

    // Reads the file's next packet into `packet`: false at its end (the sound track is then
    // drained). Sound packets are decoded on the way; a picture packet is left in `packet`.
    bool readPacket(bool& isVideo) {
        isVideo = false;
        if (fileEnded) return false;
        if (sAv.readFrame(format, packet) < 0) {
            // The end of the file (or a read error): whatever the decoders hold comes out.
            fileEnded = true;
            feedAudio(nullptr);
            audioEnded = true;
            return false;
        }
        if (packet->stream_index == stream) {
            isVideo = true;
            return true;
        }
        if (packet->stream_index == audioStream) feedAudio(packet);
        sAv.packetUnref(packet);
        return true;
    }

    // The next picture packet in `packet`: one read ahead for the sound, else the file's next.
    bool nextVideoPacket() {
        if (!pendingVideo.empty()) {
            AVPacket* kept = pendingVideo.front();
            pendingVideo.erase(pendingVideo.begin());
            sAv.packetMoveRef(packet, kept);
            sAv.packetFree(&kept);
            return true;
        }
        bool isVideo = false;
        while (readPacket(isVideo))
            if (isVideo) return true;
        return false;
    }

    // Decodes into `frame`; eFrameEnd after the last one.
    EFrame decode() {
        for (;;) {
            int result = sAv.codecReceiveFrame(codec, frame);
            if (result == 0) return eFrameReady;
            if (result == AVERROR_EOF) return eFrameEnd;
            if (result != AVERROR(EAGAIN)) return eFrameError;
            if (flushing) return eFrameEnd;
            if (!nextVideoPacket()) {
                // No more pictures: drain what the decoder still holds.
                flushing = true;
                sAv.codecSendPacket(codec, nullptr);
                continue;
            }
            // A damaged packet is dropped; the decoder conceals what it can.
            result = sAv.codecSendPacket(codec, packet);
            sAv.packetUnref(packet);
            if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA)
                return eFrameError;
        }
    }

    // Reads on until `frames` frames of sound are decoded, the track ends, or the pictures read
    // past would be too many to keep.
    void fillAudio(int frames) {
        const size_t wanted = size_t(frames) * size_t(audioChannels);
        while (pcm.size() - pcmRead < wanted && !audioEnded &&
               pendingVideo.size() < MAX_PENDING_PACKETS) {
            bool isVideo = false;
            if (!readPacket(isVideo)) break;
            if (!isVideo) continue;
            AVPacket* kept = sAv.packetAlloc();
            if (!kept) {
                sAv.packetUnref(packet);
                break;
            }
            sAv.packetMoveRef(kept, packet);
            pendingVideo.push_back(kept);
        }
    }

    // Scales the decoded frame into `pixels`.
    bool convert() {
        if (frame->width <= 0 || frame->height <= 0 || frame->width > MAX_SIDE ||
            frame->height > MAX_SIDE)
            return false;
        scaler = sAv.swsGetCachedContext(scaler, frame->width, frame->height,
                                         AVPixelFormat(frame->format), outWidth, outHeight,
                                         AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return false;
        pixels.assign(size_t(outWidth) * size_t(outHeight), 0);
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
        int strides[4] = {outWidth * 4, 0, 0, 0};
        if (sAv.swsScale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) !=
            outHeight)
            return false;
        for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF; // the scaler fills the unused byte
        return true;
    }

    double frameSeconds() {
        const int64_t stamp = frame->best_effort_timestamp;
        double seconds =
            stamp == AV_NOPTS_VALUE ? double(framesOut) * frameDuration : double(stamp) * timeBase;
        if (!haveStart) {
            haveStart = true;
            startSeconds = seconds;
        }
        seconds -= startSeconds;
        return seconds < 0.0 ? 0.0 : seconds;
    }
};

CMovieDecoder::CMovieDecoder() : mState(nullptr) {}

CMovieDecoder::~CMovieDecoder() { close(); }

bool CMovieDecoder::open(const char* hostPath) {
    close();
    if (!hostPath || !*hostPath || !loadLibAv()) return false;
    auto* s = new SState;
    mState = s;
    bool ok = sAv.formatOpenInput(&s->format, hostPath, nullptr, nullptr) == 0 &&
              sAv.formatFindStreamInfo(s->format, nullptr) >= 0;
    const AVCodec* codec = nullptr;
    if (ok) {
        s->stream = sAv.findBestStream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        ok = s->stream >= 0 && codec != nullptr;
    }
    if (ok) {
        AVStream* stream = s->format->streams[s->stream];
        s->codec = sAv.codecAllocContext(codec);
        ok = s->codec && sAv.codecParametersToContext(s->codec, stream->codecpar) >= 0 &&
             sAv.codecOpen(s->codec, codec, nullptr) == 0;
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
        s->packet = sAv.packetAlloc();
        s->frame = sAv.frameAlloc();
        ok = s->packet && s->frame;
    }
    if (ok) s->openAudio();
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
    if (!mState) return;
    delete mState;
    mState = nullptr;
}

bool CMovieDecoder::isOpen() const { return mState != nullptr; }

int CMovieDecoder::width() const { return mState ? mState->width : 0; }

int CMovieDecoder::height() const { return mState ? mState->height : 0; }

double CMovieDecoder::frameDuration() const { return mState ? mState->frameDuration : 1.0 / 25.0; }

bool CMovieDecoder::setOutputSize(int width, int height) {
    if (!mState || width < 1 || height < 1 || width > 2 * MAX_SIDE || height > 2 * MAX_SIDE)
        return false;
    mState->outWidth = width;
    mState->outHeight = height;
    return true;
}

int CMovieDecoder::outputWidth() const { return mState ? mState->outWidth : 0; }

int CMovieDecoder::outputHeight() const { return mState ? mState->outHeight : 0; }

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

namespace plat {

int CMovieDecoder::audioRate() const { return mState ? mState->audioRate : 0; }

int CMovieDecoder::audioChannels() const { return mState ? mState->audioChannels : 0; }

int CMovieDecoder::readAudio(int16_t* out, int frames) {
    if (!mState || mState->audioChannels < 1 || !out || frames < 1) return 0;
    SState& s = *mState;
    s.fillAudio(frames);
    const size_t channels = size_t(s.audioChannels);
    const size_t available = (s.pcm.size() - s.pcmRead) / channels;
    const size_t n = available < size_t(frames) ? available : size_t(frames);
    std::memcpy(out, s.pcm.data() + s.pcmRead, n * channels * sizeof(int16_t));
    s.pcmRead += n * channels;
    // What was taken goes once it is the larger part.
    if (s.pcmRead > 65536 && s.pcmRead * 2 > s.pcm.size()) {
        s.pcm.erase(s.pcm.begin(), s.pcm.begin() + long(s.pcmRead));
        s.pcmRead = 0;
    }
    return int(n);
}

} // namespace plat
