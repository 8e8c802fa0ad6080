#include "photos/video_thumbnail.h"

#include <QPainter>
#include <QTransform>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

namespace veltrin {

namespace {

// A 8K frame is about 33 million pixels; nothing a phone or camera makes is larger.
constexpr std::int64_t kMostPixels = std::int64_t{8192} * 8192;
// Packets of all streams read before giving up: a video whose first frame needs more
// is not worth the wait for a thumbnail.
constexpr int kMostPackets = 2000;

struct Freed {
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
    void operator()(AVPacket* p) const { av_packet_free(&p); }
    void operator()(AVFrame* p) const { av_frame_free(&p); }
    void operator()(SwsContext* p) const { sws_freeContext(p); }
};

// The first frame the decoder gives, fed packets of the stream until it does.
std::unique_ptr<AVFrame, Freed> FirstFrame(AVFormatContext* input, int stream, AVCodecContext* decoder) {
    std::unique_ptr<AVPacket, Freed> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, Freed> frame(av_frame_alloc());
    if (!packet || !frame) return nullptr;
    for (int read = 0; read < kMostPackets; ++read) {
        const bool more = av_read_frame(input, packet.get()) >= 0;
        // At the end the decoder is drained: it may still hold the frame.
        if (!more || packet->stream_index == stream) {
            const int sent = avcodec_send_packet(decoder, more ? packet.get() : nullptr);
            if (more) av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN) && !more) return nullptr;
            if (avcodec_receive_frame(decoder, frame.get()) == 0) return frame;
        } else {
            av_packet_unref(packet.get());
        }
        if (!more) return nullptr;
    }
    return nullptr;
}

// The quarter turn clockwise the display matrix asks for, in degrees; 0 without one.
int Rotation(const AVStream* stream) {
    const std::uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix) return 0;
    const double angle = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    if (std::isnan(angle)) return 0;
    // The matrix turns counter-clockwise; a picture turned by a quarter exactly only.
    const int turn = ((-static_cast<int>(std::lround(angle / 90)) * 90) % 360 + 360) % 360;
    return turn;
}

}  // namespace

QImage ReadFirstVideoFrame(const std::filesystem::path& path, int side) {
    static std::once_flag quiet;
    // A damaged video makes the libraries talk on standard error for every frame.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    // Every video Veltrin dates is an ISO media file: its demuxer alone reads it, so that
    // a file that probes as a playlist cannot make the library open other files or
    // addresses, and nothing but this file is opened.
    const AVInputFormat* isoMedia = av_find_input_format("mov");
    if (!isoMedia) return {};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* opened = nullptr;
    const int openedStatus = avformat_open_input(&opened, path.c_str(), isoMedia, &options);
    av_dict_free(&options);
    if (openedStatus < 0) return {};
    const std::unique_ptr<AVFormatContext, Freed> input(opened);
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) return {};
    const AVStream* video = input->streams[stream];
    const AVCodecParameters* parameters = video->codecpar;
    // The container may not know the size (it is then 0): the decoder's bound holds.
    if (std::int64_t{parameters->width} * parameters->height > kMostPixels) return {};
    // Only the chosen stream's packets are wanted from the file.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (static_cast<int>(i) != stream) input->streams[i]->discard = AVDISCARD_ALL;

    const std::unique_ptr<AVCodecContext, Freed> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0) return {};
    decoder->thread_count = 1;
    decoder->max_pixels = kMostPixels;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return {};
    const auto frame = FirstFrame(input.get(), stream, decoder.get());
    if (!frame || frame->width <= 0 || frame->height <= 0 ||
        std::int64_t{frame->width} * frame->height > kMostPixels)
        return {};

    // Display proportions: the stored width stretched by the pixels' own proportions.
    double width = frame->width;
    const AVRational aspect = av_guess_sample_aspect_ratio(input.get(), const_cast<AVStream*>(video), frame.get());
    if (aspect.num > 0 && aspect.den > 0) width = width * aspect.num / aspect.den;
    const double shorter = std::min(width, double(frame->height));
    const double scale = std::min(1.0, std::max(double(side), 1.0) * 2 / shorter);
    const int outWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int outHeight = std::max(1, static_cast<int>(std::lround(frame->height * scale)));

    const std::unique_ptr<SwsContext, Freed> scaler(
        sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), outWidth, outHeight,
                       AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler) return {};
    QImage picture(outWidth, outHeight, QImage::Format_RGB32);
    std::uint8_t* const target[4] = {picture.bits(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, target, targetStride) != outHeight)
        return {};
    const int turn = Rotation(video);
    return turn == 0 ? picture : picture.transformed(QTransform().rotate(turn));
}

void DrawFilmMark(QImage& square) {
    const int side = std::min(square.width(), square.height());
    const int strip = std::max(2, side / 8);
    const int hole = std::max(1, strip / 2);
    const int pitch = std::max(3, side / 6);
    QPainter painter(&square);
    for (const int x : {0, square.width() - strip}) {
        painter.fillRect(x, 0, strip, square.height(), QColor(16, 16, 16));
        for (int y = (pitch - hole) / 2; y + hole <= square.height(); y += pitch)
            painter.fillRect(x + (strip - hole) / 2, y, hole, hole, QColor(236, 236, 236));
    }
}

}  // namespace veltrin
