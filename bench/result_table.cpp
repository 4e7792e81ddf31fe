/*
 * Keeps one MP/s figure per benchmark name as results arrive, then joins those figures into rows
 * that set a copy beside memcpy and pixman and judge it against a goal. The two steps share the
 * rates_ map, so PrintTable can only show benchmarks that ReportRuns has already been given.
 */
#include "result_table.h"

#include <cstdio>

namespace bench {

void TableReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const auto counter = run.counters.find("MP/s");
        if (run.error_occurred || counter == run.counters.end()) {
            continue;
        }
        // This name lacks the suffix that aggregates carry, so a median lands on the same key as
        // its repetitions.
        const std::string& name = run.run_name.function_name;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (median) {
            rates_[name] = counter->second.value;
            haveMedian_[name] = true;
        } else if (run.run_type == Run::RT_Iteration && !haveMedian_[name]) {
            // A later repetition overwrites an earlier one until the median arrives: runs of 900,
            // 910 and 950 leave 950 here, then the median makes it 910.
            rates_[name] = counter->second.value;
        }
    }
}

void TableReporter::PrintTable(const std::vector<Row>& rows, std::ostream& out) const {
    char line[256];
    std::snprintf(line, sizeof line, "%-8s %-10s %-7s %-5s %9s %9s %9s %7s %7s  %-s\n", "op",
                  "pair", "size", "keyed", "ours", "memcpy", "pixman", "/memcpy", "/pixman",
                  "goal");
    out << "\nMP/s (megapixels per second)\n" << line;
    int met = 0;
    int missed = 0;
    for (const Row& row : rows) {
        const auto ours = rates_.find(row.ours);
        const auto floor = rates_.find(row.memcpy);
        const auto pixman = rates_.find(row.pixman);
        // A row needs all three rates; without them it is neither printed nor counted, as when a
        // benchmark filter left one out.
        if (ours == rates_.end() || floor == rates_.end() || pixman == rates_.end()) {
            continue;
        }
        const double toMemcpy = ours->second / floor->second;
        const double toPixman = ours->second / pixman->second;
        std::string goal;
        if (row.blockCopy && !row.keyed) {
            const bool ok = toMemcpy >= 0.9;
            goal = std::string(">=0.9 memcpy: ") + (ok ? "met" : "NOT MET");
            (ok ? met : missed) += 1;
        } else {
            // A keyed copy is set beside pixman's unkeyed copy: pixman has no colour key.
            const double want = row.pixmanGoal > 1 ? row.pixmanGoal : 1;
            // With a goal of 2, 3000 against 1600 MP/s gives 1.875 and is not met.
            const bool ok = toPixman >= want;
            char text[64];
            std::snprintf(text, sizeof text, ">=%.0fx pixman%s: %s", want,
                          row.keyed ? " (unkeyed)" : "", ok ? "met" : "NOT MET");
            goal = text;
            (ok ? met : missed) += 1;
        }
        // The note leaves the verdict and the tally unchanged.
        if (!row.sameColors) {
            goal += " [pixman's colours differ]";
        }
        std::snprintf(line, sizeof line, "%-8s %-10s %-7s %-5s %9.0f %9.0f %9.0f %7.2f %7.2f  %s\n",
                      row.op.c_str(), row.pair.c_str(), row.size.c_str(), row.keyed ? "yes" : "no",
                      ours->second, floor->second, pixman->second, toMemcpy, toPixman,
                      goal.c_str());
        out << line;
    }
    out << "goals met: " << met << ", not met: " << missed << "\n";
}

}  // namespace bench
