#include "frame_log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace kel::bench {
namespace {

struct Pass {
    std::vector<Sighting> seen;
    bool wrapped = false;  // another pass followed
};

// Numbers only go back at a wrap: from the second half of the movie into the first. A
// smaller step back is a glitch within the pass.
bool IsWrap(int previous, int next, int frames) {
    return next < previous && previous - next > frames / 2;
}

}  // namespace

bool ReadLog(const std::string& path, std::vector<Sighting>& out, long& polls,
             std::int64_t& maxGap) {
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    out.clear();
    polls = 0;
    maxGap = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("# polls", 0) == 0) {
            long long gap = 0;
            std::sscanf(line.c_str(), "# polls %ld max-gap-us %lld", &polls, &gap);
            maxGap = gap;
            continue;
        }
        std::istringstream fields(line);
        Sighting s;
        if (fields >> s.micros >> s.number) {
            out.push_back(s);
        }
    }
    return true;
}

LogSummary Summarise(const std::vector<Sighting>& log, int frames, double period,
                     std::int64_t fromMicros, std::int64_t toMicros) {
    LogSummary summary;
    std::vector<Pass> passes;
    for (const Sighting& s : log) {
        if (s.number < 0 || s.micros < fromMicros || s.micros >= toMicros) {
            continue;  // an unreadable picture only delays the next number's appearance
        }
        if (summary.firstFrameMicros < 0) {
            summary.firstFrameMicros = s.micros;
            summary.firstNumber = s.number;
        }
        if (passes.empty()) {
            passes.emplace_back();
        } else {
            const int previous = passes.back().seen.back().number;
            if (s.number == previous) {
                continue;
            }
            if (IsWrap(previous, s.number, frames)) {
                passes.back().wrapped = true;
                passes.emplace_back();
            }
        }
        passes.back().seen.push_back(s);
    }

    for (std::size_t i = 0; i < passes.size(); ++i) {
        const Pass& pass = passes[i];
        // A pass is judged once it has ended; frames before its first sighting, the first
        // pass's included, count as missing.
        if (pass.wrapped) {
            ++summary.completePasses;
            std::vector<bool> seen(static_cast<std::size_t>(frames), false);
            for (const Sighting& s : pass.seen) {
                if (s.number < frames) {
                    seen[static_cast<std::size_t>(s.number)] = true;
                }
            }
            summary.missingFrames += static_cast<int>(std::count(seen.begin(), seen.end(), false));
        }
        for (std::size_t k = 1; k < pass.seen.size(); ++k) {
            if (pass.seen[k].number == pass.seen[k - 1].number + 1) {
                const double gap =
                    static_cast<double>(pass.seen[k].micros - pass.seen[k - 1].micros);
                summary.frameErrorMs.push_back(std::fabs(gap - period) / 1000.0);
            }
        }
        if (pass.wrapped) {
            ++summary.wraps;
            // From the appearance of the old pass's last frame to the new pass's first frame
            // after frame 0: gapless is exactly the frames between them, two periods when
            // the last frame and frame 0 were both seen.
            const Sighting& last = pass.seen.back();
            const Pass& next = passes[i + 1];
            const auto after = std::find_if(next.seen.begin(), next.seen.end(),
                                            [](const Sighting& s) { return s.number >= 1; });
            if (after != next.seen.end()) {
                const double expected = (frames - last.number + after->number) * period;
                summary.stallMs.push_back(
                    (static_cast<double>(after->micros - last.micros) - expected) / 1000.0);
            }
        }
    }
    return summary;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const double rank = p / 100.0 * static_cast<double>(values.size() - 1);
    const auto lo = static_cast<std::size_t>(rank);
    const std::size_t hi = std::min(lo + 1, values.size() - 1);
    return values[lo] + (values[hi] - values[lo]) * (rank - static_cast<double>(lo));
}

}  // namespace kel::bench
