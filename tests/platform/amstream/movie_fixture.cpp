/*
 * Plays test movies through the multimedia stream interfaces and records which frames appeared,
 * when, and how the playback ended. Play builds a Player on the shared DirectDraw object, runs it
 * and updates until a result other than S_OK; each update is repeated until the sample's times
 * change, and the frame number is then read from the surface's pixels. SetUp notes how many stream
 * objects live and TearDown expects the same number, so players and samples must be gone by then.
 * ReferenceSound decodes a movie's sound directly with FFmpeg, for comparison with what the host
 * played.
 */
#include "movie_fixture.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "amstream/stream_reader.h"
#include "ddraw/pixel_format.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace kel::test {

using platform::ddraw::PixelFormat;

movie::Rgb SurfacePixel(const DDSURFACEDESC& locked, int x, int y) {
    PixelFormat format;
    if (!platform::ddraw::ParsePixelFormat(locked.ddpfPixelFormat,
                                           platform::host::Rgb16Layout::k565, format)) {
        ADD_FAILURE() << "surface in an unknown pixel format";
        return {};
    }
    // Rows are lPitch bytes apart, which can be more than the width times the bytes per pixel.
    const auto* p = static_cast<const std::uint8_t*>(locked.lpSurface) +
                    static_cast<std::ptrdiff_t>(y) * locked.lPitch +
                    static_cast<std::ptrdiff_t>(x) * format.BytesPerPixel();
    // Whatever the surface's format, the colour arrives as 0xRRGGBB in the low 24 bits: 0xFF8040
    // splits into 255, 128 and 64.
    const std::uint32_t xrgb =
        platform::ddraw::ToXrgb(platform::ddraw::ReadPixel(p, format.kind), format.kind, nullptr);
    return {static_cast<std::uint8_t>(xrgb >> 16), static_cast<std::uint8_t>(xrgb >> 8),
            static_cast<std::uint8_t>(xrgb)};
}

std::optional<int> ShownFrame(IDirectDrawSurface* surface, const RECT& rect) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    if (surface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) {
        ADD_FAILURE() << "cannot lock the sample surface";
        return std::nullopt;
    }
    // The whole surface is locked, so lpSurface points at its corner and the rectangle's offset is
    // added to each coordinate. The pixels may be read only until Unlock.
    const auto number = movie::ReadFrameNumber(
        rect.right - rect.left, rect.bottom - rect.top,
        [&](int x, int y) { return SurfacePixel(d, rect.left + x, rect.top + y); });
    surface->Unlock(d.lpSurface);
    return number;
}

HRESULT UpdateToFrame(IDirectDrawStreamSample* sample, int* held, int limit) {
    STREAM_TIME start = 0;
    STREAM_TIME end = 0;
    sample->GetSampleTimes(&start, &end, nullptr);
    for (int i = 0; i < limit; ++i) {
        const HRESULT hr = sample->Update(0, nullptr, nullptr, 0);
        STREAM_TIME newStart = 0;
        STREAM_TIME newEnd = 0;
        sample->GetSampleTimes(&newStart, &newEnd, nullptr);
        // The end is compared as well as the start: a first frame starting at 0 may not differ
        // from a fresh sample in its start alone. A failure is returned at once and does not count
        // as held.
        if (hr != S_OK || newStart != start || newEnd != end) {
            return hr;
        }
        if (held) {
            ++*held;
        }
    }
    // Giving up returns a failure too, so that a loop such as Play's stops instead of waiting
    // `limit` updates again for each frame.
    ADD_FAILURE() << limit << " updates without a new frame";
    return E_FAIL;
}

void WaitForReaders() {
    EXPECT_TRUE(WaitForReaderThreads(std::chrono::minutes(1)));
}

std::vector<std::int16_t> ReferenceSound(const std::string& path,
                                         platform::host::AudioFormat device) {
    std::vector<std::int16_t> out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return out;
    }
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwrContext* swr = nullptr;
    auto convert = [&](const AVFrame* f) {
        // The resampler is made from the first decoded frame, which carries the actual sample
        // format, rate and channel count.
        if (!swr) {
            AVChannelLayout outLayout{};
            AVChannelLayout inLayout{};
            av_channel_layout_default(&outLayout, device.channels);
            av_channel_layout_default(&inLayout, f->ch_layout.nb_channels);
            swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, device.sampleRate, &inLayout,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
            swr_init(swr);
        }
        // This is an upper bound that includes samples the resampler still holds. Only `made` of
        // them are kept: 500 made in stereo append 1000 values.
        const int room = swr_get_out_samples(swr, f ? f->nb_samples : 0);
        std::vector<std::int16_t> chunk(static_cast<std::size_t>(room) * device.channels);
        auto* dest = reinterpret_cast<std::uint8_t*>(chunk.data());
        const int made = swr_convert(
            swr, &dest, room, f ? const_cast<const std::uint8_t**>(f->extended_data) : nullptr,
            f ? f->nb_samples : 0);
        out.insert(out.end(), chunk.begin(), chunk.begin() + made * device.channels);
    };
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            convert(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(decoder, packet);
            // The decoder is emptied after each packet, as it may refuse the next one while frames
            // wait to be collected.
            drain();
        }
        av_packet_unref(packet);
    }
    // A null packet makes the decoder give out its last frames. They must pass through the
    // resampler before convert(nullptr) flushes its tail, or the end of the sound would be lost or
    // out of order.
    avcodec_send_packet(decoder, nullptr);
    drain();
    if (swr) {
        convert(nullptr);
    }
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return out;
}

Player::Player(IDirectDraw2* directDraw, const std::string& path) : movie_(directDraw, path) {
    // Only a missing stream fails the test here. A movie that does not open is left to the caller,
    // since some tests expect exactly that.
    if (!movie_.stream) {
        ADD_FAILURE() << "no multimedia stream";
    }
}

void MovieTest::SetUp() {
    HeadlessTest::SetUp();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    char pattern[] = "/tmp/kel_amstream_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    liveBefore_ = platform::com::LiveObjects("amstream");
}

void MovieTest::TearDown() {
    // Released before the counts below, which expect no DirectDraw object at all.
    if (dd_) {
        dd_->Release();
        dd_ = nullptr;
    }
    EXPECT_EQ(platform::com::LiveObjects("amstream"), liveBefore_);
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    CoUninitialize();
    HeadlessTest::TearDown();
}

std::string MovieTest::Make(const std::string& name, const movie::MovieOptions& options) {
    const std::string path = Path(name);
    const std::string error = movie::WriteMovie(path, options);
    EXPECT_EQ(error, "") << name;
    return path;
}

std::string MovieTest::WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = Path(name);
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

IDirectDraw2* MovieTest::DirectDraw() {
    if (!dd_) {
        IDirectDraw* first = nullptr;
        EXPECT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
        EXPECT_EQ(first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd_)), S_OK);
        // The queried interface holds its own reference, so dd_ is now the only one. Callers
        // borrow it and must not release it; NewMachine makes earlier copies of the pointer stale.
        first->Release();
        EXPECT_EQ(dd_->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }
    return dd_;
}

void MovieTest::NewMachine(platform::host::MachineConfig config) {
    if (dd_) {
        dd_->Release();
        dd_ = nullptr;
    }
    Machine(std::move(config));
}

PlayRecord MovieTest::Play(const std::string& path, int limit, std::uint64_t pause) {
    PlayRecord record;
    Player player(DirectDraw(), path);
    record.sample = player.HasSample();
    // The record's `end` is still S_OK here, so callers tell this case by `sample`.
    if (!record.sample) {
        return record;
    }
    const std::uint64_t start = Host().NowMicros();
    EXPECT_EQ(player.Run(), S_OK);
    for (int i = 0; i < limit; ++i) {
        const HRESULT hr = player.Update(&record.held);
        const std::uint64_t now = Host().NowMicros() - start;
        if (hr != S_OK) {
            record.end = hr;
            record.endedAt = now;
            break;
        }
        record.returnedAt.push_back(now);
        // An unreadable picture is entered as -1, which keeps `frames` and `returnedAt` the same
        // length. The update that ends playback enters neither list.
        record.frames.push_back(player.Shown().value_or(-1));
        if (pause) {
            Host().SleepMicros(pause);
        }
    }
    return record;
}

}  // namespace kel::test
