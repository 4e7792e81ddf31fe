// CDib::Paste and CDib::TransferRect for every depth pair they convert, keyed and unkeyed,
// each beside memcpy of the destination's bytes and pixman's copy of the same pair.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "image_cases.h"
#include "image_pair.h"
#include "pixman_copy.h"
#include "result_table.h"

namespace {

using bench::ImagePair;
using bench::PixmanCopy;

// Everything measured for one pair at one size; lives for the whole run.
struct Case {
    std::unique_ptr<ImagePair> images;
    std::unique_ptr<PixmanCopy> pixman;
    // The memcpy baseline's own buffers, both as large as the destination image whatever the
    // source depth.
    std::vector<std::uint8_t> floorSrc;
    std::vector<std::uint8_t> floorDst;
};

// Total pixels in millions, which the library divides by the measured time: 1000 iterations at 640
// x 480 are 307.2 million pixels.
void CountPixels(benchmark::State& state, const bench::Size& size) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(size.width) * size.height *
                                                    static_cast<double>(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

std::string SizeName(const bench::Size& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Registers the benchmarks of one case and adds the table rows that refer to them by name. An
// 8-bit source gives six benchmarks and four rows, other sources four and two. The lambdas run
// long after this returns, so they refer to the Case, which must stay where it is, and copy the
// local size.
void Register(Case& c, std::vector<bench::Row>& rows) {
    ImagePair& images = *c.images;
    const bench::Pair& pair = images.Which();
    const bench::Size size = images.Dimensions();
    const std::string tail = std::string(pair.name) + "/" + SizeName(size);
    const std::string memcpyName = "memcpy/" + tail;
    const std::string pixmanName = "pixman/" + tail;

    benchmark::RegisterBenchmark(memcpyName.c_str(), [&c, size](benchmark::State& state) {
        for (auto _ : state) {
            std::memcpy(c.floorDst.data(), c.floorSrc.data(), c.floorDst.size());
            // Makes the compiler treat memory as read, so that it cannot drop the copies.
            benchmark::ClobberMemory();
        }
        CountPixels(state, size);
    });
    benchmark::RegisterBenchmark(pixmanName.c_str(), [&c, size](benchmark::State& state) {
        for (auto _ : state) {
            c.pixman->Run();
            benchmark::ClobberMemory();
        }
        CountPixels(state, size);
    });

    // pixman's result beside ours, unkeyed, so that the table can say whether the
    // reference did the same work.
    images.Dst()->Paste(images.Src(), 0, 0, 0);
    // Both copies must come before the comparison, which takes the two results. Keyed rows carry
    // this unkeyed verdict too.
    c.pixman->Run();
    const bool same = bench::SameColors(images, *c.pixman);

    for (const bool keyed : {false, true}) {
        // Only palette indices can be keyed here, so pairs with deeper sources get the unkeyed
        // round alone.
        if (keyed && !pair.Keyable()) {
            continue;
        }
        // 0 is passed for a plain copy, as in the comparison above.
        const int key = keyed ? bench::kKey : 0;
        const std::string suffix = keyed ? "/keyed" : "";
        const std::string pasteName = "paste/" + tail + suffix;
        const std::string transferName = "transfer/" + tail + suffix;
        benchmark::RegisterBenchmark(pasteName.c_str(),
                                     [&images, size, key](benchmark::State& state) {
                                         for (auto _ : state) {
                                             images.Dst()->Paste(images.Src(), 0, 0, key);
                                             benchmark::ClobberMemory();
                                         }
                                         CountPixels(state, size);
                                     });
        benchmark::RegisterBenchmark(
            transferName.c_str(), [&images, size, key](benchmark::State& state) {
                for (auto _ : state) {
                    images.Dst()->TransferRect(images.Src(), 0, 0, RECT{0, 0, -1, -1}, key);
                    benchmark::ClobberMemory();
                }
                CountPixels(state, size);
            });
        for (const char* op : {"paste", "transfer"}) {
            // The name built here has to match pasteName or transferName exactly, for example
            // paste/32<-8/640x480/keyed, since it ties the row to its measurement. Both rows share
            // the memcpy and pixman baselines.
            rows.push_back(bench::Row{op, pair.name, SizeName(size), keyed, pair.blockCopy,
                                      pair.pixmanGoal, same, std::string(op) + "/" + tail + suffix,
                                      memcpyName, pixmanName});
        }
    }
}

}  // namespace

// Prepares every case up front, so a failing image or pixman setup ends the program with 1 before
// anything is measured.
int main(int argc, char** argv) {
    // Images take their device context from the platform, which wants a host.
    platform::host::Install(std::make_unique<platform::host::HeadlessHost>());
    // Held by pointer: the registered lambdas keep references to each Case, and a growing vector
    // would otherwise move them.
    std::vector<std::unique_ptr<Case>> cases;
    std::vector<bench::Row> rows;
    for (const bench::Pair& pair : bench::Pairs()) {
        for (const bench::Size& size : bench::Sizes()) {
            auto c = std::make_unique<Case>();
            c->images = std::make_unique<ImagePair>(pair, size);
            if (!c->images->Ok()) {
                std::cerr << "could not create the images for " << pair.name << "\n";
                return 1;
            }
            c->pixman = std::make_unique<PixmanCopy>(*c->images);
            if (!c->pixman->Ok()) {
                std::cerr << "pixman refused the images for " << pair.name << "\n";
                return 1;
            }
            // Sized from the images, since row padding counts in DstBytes(): a 24-bit destination
            // at 640 x 480 takes 1920 * 480 = 921600 bytes.
            c->floorSrc.assign(c->images->DstBytes(), 0x5A);
            c->floorDst.assign(c->images->DstBytes(), 0);
            Register(*c, rows);
            cases.push_back(std::move(c));
        }
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable(rows, std::cout);
    benchmark::Shutdown();
    // The images go while their host is still installed.
    cases.clear();
    platform::host::Install(nullptr);
    return 0;
}
