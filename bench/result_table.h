// Collects the benchmark results and prints them as one table: each of our copies beside
// the memcpy floor and pixman on the same pair, with the goals met or not.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

struct Row {
    std::string op;  // "paste" or "transfer"
    std::string pair;
    std::string size;
    bool keyed;
    bool blockCopy;     // the memcpy goal applies
    double pixmanGoal;  // 0: no pixman goal
    bool sameColors;    // pixman's result matched ours bit for bit
    std::string ours;   // benchmark names
    std::string memcpy;
    std::string pixman;
};

// Passes every run on to the console and keeps its MP/s, the median where repetitions
// were asked for.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void PrintTable(const std::vector<Row>& rows, std::ostream& out) const;

  private:
    std::map<std::string, double> rates_;
    std::map<std::string, bool> haveMedian_;
};

}  // namespace bench
