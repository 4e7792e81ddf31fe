// The picture's one scale on its way to the window: a 640x480 XRGB primary enlarged into the
// letterbox of each desktop size the players benchmark uses, by the host's own bilinear
// scaler (each of its paths) beside libyuv's bilinear ARGBScale.
#include <benchmark/benchmark.h>
#include <libyuv/scale_argb.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/common/letterbox.h"
#include "host/sdl/picture_scale.h"

namespace {

using platform::host::sdl::PictureScaler;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The picture is 4 bytes a pixel with no row padding on either side. dst covers just the enlarged
// picture, without the bars around it, so place's width and height are used and its offset is not.
struct Pictures {
    std::vector<std::uint8_t> src;
    std::vector<std::uint8_t> dst;
    platform::host::Viewport place;
};

// Sizes everything from the desktop. On 1920x1080 the 4:3 picture fits as 1440x1080, so dst takes
// 1440 * 1080 * 4 = 6220800 bytes.
Pictures Make(int desktopWidth, int desktopHeight) {
    Pictures p;
    p.place = platform::host::FitViewport(kWidth, kHeight, desktopWidth, desktopHeight);
    p.src.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
    // The fixed seed gives each benchmark the same noise, so their times compare like with like.
    std::mt19937 random(1);
    for (std::uint8_t& b : p.src) {
        b = static_cast<std::uint8_t>(random());
    }
    p.dst.resize(static_cast<std::size_t>(p.place.width) * p.place.height * 4);
    return p;
}

void Ours(benchmark::State& state, PictureScaler::Path path) {
    Pictures p = Make(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // The path is forced rather than chosen by the scaler, so it must be checked before Scale
    // runs. A skip ends this benchmark alone and the rest still run.
    if (!PictureScaler::Available(path)) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    // Built outside the loop so that its construction is not timed.
    PictureScaler scaler;
    for (auto _ : state) {
        if (!scaler.Scale(p.src.data(), kWidth * 4, kWidth, kHeight, p.dst.data(),
                          p.place.width * 4, p.place.width, p.place.height, path)) {
            state.SkipWithError("sizes refused");
            return;
        }
        // Makes the result count as used, so the compiler cannot drop the work.
        benchmark::DoNotOptimize(p.dst.data());
    }
}

void HostAvx512(benchmark::State& state) {
    Ours(state, PictureScaler::Path::kAvx512);
}

void HostAvx2(benchmark::State& state) {
    Ours(state, PictureScaler::Path::kAvx2);
}

void HostSsse3(benchmark::State& state) {
    Ours(state, PictureScaler::Path::kSsse3);
}

void HostPortable(benchmark::State& state) {
    Ours(state, PictureScaler::Path::kPortable);
}

void Libyuv(benchmark::State& state) {
    Pictures p = Make(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        // Same buffers, byte strides and sizes as in Ours, so the scaler is the one difference.
        libyuv::ARGBScale(p.src.data(), kWidth * 4, kWidth, kHeight, p.dst.data(),
                          p.place.width * 4, p.place.width, p.place.height,
                          libyuv::kFilterBilinear);
        benchmark::DoNotOptimize(p.dst.data());
    }
}

void Desktops(benchmark::internal::Benchmark* b) {
    // The order matters: w arrives as range(0) and h as range(1).
    b->ArgNames({"w", "h"})->Args({1024, 768})->Args({1920, 1080})->Args({3840, 2160});
    // Process CPU time includes worker threads, which the main thread's time alone would miss.
    b->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
}

BENCHMARK(HostAvx512)->Apply(Desktops);
BENCHMARK(HostAvx2)->Apply(Desktops);
BENCHMARK(HostSsse3)->Apply(Desktops);
BENCHMARK(HostPortable)->Apply(Desktops);
BENCHMARK(Libyuv)->Apply(Desktops);

}  // namespace

BENCHMARK_MAIN();
