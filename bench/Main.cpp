// Runs the side-by-side benchmarks, then prints one table: each contender's median time and that
// time divided by the library's (below 1: the contender is faster), followed by the targets and
// whether this run meets them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/Bench.h"

namespace {

// One contender's result, in units that no longer depend on the time unit its benchmark reports
// in.
struct Median {
    double ns = 0;           // wall-clock time of one iteration
    double bytesPerSec = 0;  // 0 when the benchmark counts no bytes
};

struct Work {
    std::string name;
    std::vector<std::pair<std::string, Median>> contenders;
};

// Keeps the median of each benchmark (or its only run, without repetitions) in the order run.
class TableReporter : public benchmark::ConsoleReporter {
public:
    // Prints the usual console lines first, then files the results that count. With five
    // repetitions the five single runs are passed over and only their "median" aggregate is kept;
    // without repetitions there is no aggregate and the one run takes its place.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A benchmark that gave up through SkipWithError has no usable time and gets no row in
            // the table.
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single) continue;
            // The name is split at its last slash, so a work name may contain slashes but a
            // contender's may not: "GBK->UTF-8, 32 bytes/library" gives the work "GBK->UTF-8, 32
            // bytes" and the contender "library".
            const std::string& full = run.run_name.function_name;
            const auto slash = full.rfind('/');
            if (slash == std::string::npos) continue;
            Median m;
            // The adjusted time is per iteration in the run's own unit. Dividing by the units per
            // second gives seconds: 2.5 in microseconds becomes 2.5 * 1e9 / 1e6 = 2500 ns.
            m.ns =
                run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // The counter exists only for benchmarks that call SetBytesProcessed, and it is
            // already a rate here. The library bases it on CPU time unless the benchmark asks for
            // real time, whereas `ns` is wall-clock time.
            if (auto b = run.counters.find("bytes_per_second"); b != run.counters.end()) {
                m.bytesPerSec = b->second.value;
            }
            add(full.substr(0, slash), full.substr(slash + 1), m);
        }
    }

    const std::vector<Work>& works() const { return works_; }

    // Null when the work or the contender was not measured. The pointer leads into works_, and a
    // later add may move what it points to, so look results up only after all benchmarks have run.
    const Median* find(const std::string& work, const std::string& who) const {
        for (const Work& w : works_) {
            if (w.name != work) continue;
            for (const auto& [name, m] : w.contenders)
                if (name == who) return &m;
        }
        return nullptr;
    }

private:
    // Groups by work name even when the contenders of one work are not reported one after another,
    // and keeps the order of first appearance.
    void add(const std::string& work, const std::string& who, const Median& m) {
        for (Work& w : works_) {
            if (w.name == work) {
                w.contenders.emplace_back(who, m);
                return;
            }
        }
        works_.push_back({work, {{who, m}}});
    }

    std::vector<Work> works_;
};

// The unit is chosen before rounding, so 2500 gives "2.50 us" but 999.96 gives "1000.0 ns".
std::string timeText(double ns) {
    char buffer[32];
    if (ns < 1e3) {
        std::snprintf(buffer, sizeof buffer, "%.1f ns", ns);
    } else if (ns < 1e6) {
        std::snprintf(buffer, sizeof buffer, "%.2f us", ns / 1e3);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.2f ms", ns / 1e6);
    }
    return buffer;
}

void printTable(const TableReporter& reporter) {
    std::printf(
        "\nMedians of one run on one pinned core of a shared machine: only the ratios within this "
        "run count.\nratio = contender's time / library's time (below 1: the contender is "
        "faster).\n\n");
    std::printf("%-36s %-34s %12s %8s %10s\n", "work", "contender", "median", "ratio", "GB/s");
    for (const Work& work : reporter.works()) {
        // Null when a filter left the library's contender out or it failed; its peers are still
        // listed, with "-" as their ratio.
        const Median* library = reporter.find(work.name, grevik_bench::kLibrary);
        for (const auto& [who, m] : work.contenders) {
            char ratio[16] = "-";
            if (library != nullptr && library->ns > 0) {
                std::snprintf(ratio, sizeof ratio, "%.3f", m.ns / library->ns);
            }
            char rate[16] = "";
            // GB means 1e9 bytes here, not 2^30. The column stays blank for work that counts no
            // bytes.
            if (m.bytesPerSec > 0) std::snprintf(rate, sizeof rate, "%.2f", m.bytesPerSec / 1e9);
            std::printf("%-36s %-34s %12s %8s %10s\n", work.name.c_str(), who.c_str(),
                        timeText(m.ns).c_str(), ratio, rate);
        }
    }
}

// A target on the library's median: relative to a peer's median, in time, or in throughput.
struct Target {
    // The kind sets the unit of `bound`: a multiple of the peer's time, nanoseconds, or units of
    // 1e9 bytes per second.
    enum Kind { AtMostTimesPeer, AtMostNs, AtLeastGBps } kind;
    const char* work;
    const char* peer;  // for AtMostTimesPeer
    double bound;
};

// Work and peer names must match the registered ones byte for byte, or the target is reported as
// not measured. A bound below 1 asks the library to be faster than its peer: 1 / 1.3 allows it
// about 77% of the peer's time. A throughput bound of 8.0 on 1 MiB means about 131 us per
// conversion.
const Target kTargets[] = {
    {Target::AtMostTimesPeer, "find by id, in-memory SQLite", "raw, prepared once", 2.5},
    {Target::AtMostTimesPeer, "save then find, in-memory SQLite", "raw, prepared once", 3.5},
    {Target::AtMostTimesPeer, "save then find, SQLite file", "raw, prepared once", 1.1},
    {Target::AtMostTimesPeer, "find by id, 100,000 rows vs 1 row", "library, table of one row",
     1.5},
    {Target::AtMostTimesPeer, "save then find, PostgreSQL over a Unix socket",
     "raw prepared statements", 4.0},
    {Target::AtMostTimesPeer, "stringTodouble, particulars", "std::from_chars", 1.3},
    {Target::AtMostTimesPeer, "string2int, 32-bit texts", "std::from_chars", 1.3},
    {Target::AtMostTimesPeer, "string2int, random full-range texts", "std::from_chars", 1.3},
    {Target::AtMostTimesPeer, "doubleTostring, random bit patterns", "std::to_chars general 15",
     1.0},
    {Target::AtMostTimesPeer, "doubleTostring, particulars", "std::to_chars general 15", 0.5},
    {Target::AtMostTimesPeer, "strToUpper, 1 MiB", "absl::AsciiStrToUpper", 1.0},
    {Target::AtMostTimesPeer, "strToLower, 1 MiB", "absl::AsciiStrToLower", 1.0},
    {Target::AtMostTimesPeer, "splitString, 1 MiB", "absl::StrSplit(ByAnyChar) strings", 1 / 1.3},
    {Target::AtLeastGBps, "GBK->UTF-8, 1 MiB ASCII", nullptr, 8.0},
    {Target::AtLeastGBps, "UTF-8->GBK, 1 MiB ASCII", nullptr, 8.0},
    {Target::AtLeastGBps, "GBK->UTF-8, 1 MiB Chinese", nullptr, 1.2},
    {Target::AtLeastGBps, "UTF-8->GBK, 1 MiB Chinese", nullptr, 1.2},
    {Target::AtMostNs, "GBK->UTF-8, 32 bytes", nullptr, 50},
    {Target::AtMostNs, "UTF-8->GBK, 32 bytes", nullptr, 50},
    {Target::AtMostNs, "toRecord + fromRecord, full record", nullptr, 2500},
};

void printTargets(const TableReporter& reporter) {
    std::printf("\n%-6s %-36s %s\n", "target", "work", "library's median");
    for (const Target& t : kTargets) {
        const Median* library = reporter.find(t.work, grevik_bench::kLibrary);
        const Median* peer = t.peer ? reporter.find(t.work, t.peer) : nullptr;
        char says[160];
        bool holds = false;
        // Without both medians there is nothing to judge, so the line shows "-", neither held nor
        // missed. This is normal when only some of the benchmarks are run.
        if (library == nullptr || (t.kind == Target::AtMostTimesPeer && peer == nullptr)) {
            std::printf("%-6s %-36s not measured in this run\n", "-", t.work);
            continue;
        }
        switch (t.kind) {
            case Target::AtMostTimesPeer:
                // The ratio here is the library's time over the peer's, the inverse of the
                // table's: 120 ns against 100 ns reads 1.200 x here, while the peer's row above
                // shows 0.833.
                holds = library->ns <= t.bound * peer->ns;
                std::snprintf(says, sizeof says, "%.3f x %s (at most %.3f x)",
                              library->ns / peer->ns, t.peer, t.bound);
                break;
            case Target::AtMostNs:
                holds = library->ns <= t.bound;
                std::snprintf(says, sizeof says, "%s (at most %s)", timeText(library->ns).c_str(),
                              timeText(t.bound).c_str());
                break;
            case Target::AtLeastGBps:
                // Work that counts no bytes has a rate of 0 and so misses any such target.
                holds = library->bytesPerSec >= t.bound * 1e9;
                std::snprintf(says, sizeof says, "%.2f GB/s (at least %.1f GB/s)",
                              library->bytesPerSec / 1e9, t.bound);
                break;
        }
        std::printf("%-6s %-36s %s\n", holds ? "holds" : "MISSED", t.work, says);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Initialize takes its own flags out of argv, so whatever the next line still finds is
    // unknown, and the program ends with 1 before anything runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter reporter;
    // Fills the reporter; both print functions read from it and so must come after this call.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printTable(reporter);
    printTargets(reporter);
    benchmark::Shutdown();
    // The exit status does not depend on the targets: a missed one shows only in the printed list.
    return 0;
}
