// FrameScaler::Draw of one 640x480 frame into a surface of the same size, for each frame
// format a decoder gives, beside libswscale doing the same conversion as Draw did before
// libyuv took it over. Frames of formats without a libyuv converter go to libswscale in
// Draw too, so their two rows measure the same work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "amstream/frame_scaler.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

using platform::amstream::BytesPerPixel;
using platform::amstream::FramePtr;
using platform::amstream::FrameScaler;
using platform::amstream::SwsPtr;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

constexpr AVPixelFormat kFrames[] = {
    AV_PIX_FMT_RGB24,    AV_PIX_FMT_BGR24,    AV_PIX_FMT_RGB555LE,
    AV_PIX_FMT_RGB565LE, AV_PIX_FMT_PAL8,     AV_PIX_FMT_YUV420P,
    AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P,
};
// The sample surface on a 32-bit desktop, and on a 16-bit one.
constexpr AVPixelFormat kSurfaces[] = {AV_PIX_FMT_BGR0, AV_PIX_FMT_RGB565LE};

// A frame of random bytes (palette included), in limited range for limited-range YUV.
FramePtr NoiseFrame(AVPixelFormat format) {
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = kWidth;
    frame->height = kHeight;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        return nullptr;
    }
    std::mt19937 random(1);
    std::uniform_int_distribution<int> value(16, 235);
    for (int plane = 0; plane < 4 && frame->buf[plane]; ++plane) {
        for (std::uint8_t& byte : std::span(frame->buf[plane]->data, frame->buf[plane]->size)) {
            byte = static_cast<std::uint8_t>(value(random));
        }
    }
    return frame;
}

struct Surface {
    explicit Surface(AVPixelFormat format)
        : format(format),
          pitch(kWidth * BytesPerPixel(format)),
          bytes(static_cast<std::size_t>(pitch) * kHeight) {}
    AVPixelFormat format;
    int pitch;
    std::vector<std::uint8_t> bytes;
};

void CountFrames(benchmark::State& state) {
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Draw(benchmark::State& state, AVPixelFormat source, AVPixelFormat target) {
    const FramePtr frame = NoiseFrame(source);
    Surface surface(target);
    FrameScaler scaler;
    for (auto _ : state) {
        if (!frame ||
            !scaler.Draw(*frame, surface.bytes.data(), surface.pitch, kWidth, kHeight, target)) {
            state.SkipWithError("not drawn");
            break;
        }
        benchmark::ClobberMemory();
    }
    CountFrames(state);
}

void Swscale(benchmark::State& state, AVPixelFormat source, AVPixelFormat target) {
    const FramePtr frame = NoiseFrame(source);
    Surface surface(target);
    SwsPtr sws(sws_getContext(kWidth, kHeight, source, kWidth, kHeight, target, SWS_BILINEAR,
                              nullptr, nullptr, nullptr));
    std::uint8_t* planes[4] = {surface.bytes.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {surface.pitch, 0, 0, 0};
    for (auto _ : state) {
        if (!frame || !sws ||
            sws_scale(sws.get(), frame->data, frame->linesize, 0, kHeight, planes, strides) !=
                kHeight) {
            state.SkipWithError("not converted");
            break;
        }
        benchmark::ClobberMemory();
    }
    CountFrames(state);
}

// The console output as usual; each benchmark's median CPU time (or its one run's) kept for
// the table: on a busy machine it moves less than the time on the clock.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    TableReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median"
                                                  : !micros_.contains(name)) {
                micros_[name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintTable(const std::vector<std::string>& tails) const {
        std::printf("\n%-36s %12s %14s %14s\n", "frame->surface", "Draw CPU us", "swscale CPU us",
                    "swscale/Draw");
        for (const std::string& tail : tails) {
            const auto draw = micros_.find("Draw/" + tail);
            const auto sws = micros_.find("swscale/" + tail);
            if (draw != micros_.end() && sws != micros_.end()) {
                std::printf("%-36s %12.1f %14.1f %14.2f\n", tail.c_str(), draw->second, sws->second,
                            sws->second / draw->second);
            }
        }
    }

  private:
    std::map<std::string, double> micros_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> tails;
    for (AVPixelFormat surface : kSurfaces) {
        for (AVPixelFormat frame : kFrames) {
            const std::string tail = std::string(av_get_pix_fmt_name(frame)) + "->" +
                                     av_get_pix_fmt_name(surface) + "/640x480";
            tails.push_back(tail);
            benchmark::RegisterBenchmark(("Draw/" + tail).c_str(), Draw, frame, surface)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("swscale/" + tail).c_str(), Swscale, frame, surface)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable(tails);
    benchmark::Shutdown();
    return 0;
}
