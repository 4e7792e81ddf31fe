// What a log of frame numbers read off the screen says about a playback: when the first
// frame appeared, whether each pass of the movie showed every frame, how long the loop
// from the last frame to frame 0 held the picture, and how far frame changes strayed from
// the movie's frame period.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kel::bench {

struct Sighting {
    std::int64_t micros = 0;  // when the number appeared on screen
    int number = -1;          // -1: no frame code readable
};

struct LogSummary {
    std::int64_t firstFrameMicros = -1;  // time of the first readable frame
    int firstNumber = -1;
    int wraps = 0;           // passes that ended and were followed by frame 0 again
    int completePasses = 0;  // passes that ended in a wrap
    int missingFrames = 0;   // frames never seen in complete passes
    // Per wrap: the time the last frame and frame 0 held the screen beyond their periods.
    std::vector<double> stallMs;
    // |change interval - frame period| for consecutive frames within a pass.
    std::vector<double> frameErrorMs;
    long polls = 0;
    std::int64_t maxPollGapMicros = 0;
};

// Reads a screen_sampler log; false when it cannot be read.
bool ReadLog(const std::string& path, std::vector<Sighting>& out, long& polls,
             std::int64_t& maxGap);

// `frames` frames a pass at `framePeriodMicros`; sightings before `fromMicros` and at or
// after `toMicros` are ignored.
LogSummary Summarise(const std::vector<Sighting>& log, int frames, double framePeriodMicros,
                     std::int64_t fromMicros, std::int64_t toMicros);

double Percentile(std::vector<double> values, double p);

}  // namespace kel::bench
