// One toRecord plus one fromRecord of a fully set basic-data record: the cost the mapper adds to
// every save and to every found record.
#include <memory>

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"
#include "basicdata/BasicDataMapper.h"
#include "bench/Bench.h"
#include "bench/FullRecord.h"

namespace {

using namespace QuellarSpace;

using grevik_bench::fullySet;

void BM_ToRecordFromRecord(benchmark::State& state) {
    BasicDataDAO data = fullySet();
    // createMapper hands over a new mapper, owned here by the unique_ptr. The static_cast isn't
    // checked at run time, so it holds only while BasicDataDAO creates a BasicDataMapper.
    std::unique_ptr<BasicDataMapper> mapper(static_cast<BasicDataMapper*>(data.createMapper()));
    RowRecord record;
    // The id pair goes into slot 79 once, before timing starts. The same record then serves every
    // pass.
    record.colName[79] = std::string("id");
    record.colValue[79] = std::string("1");
    for (auto _ : state) {
        mapper->toRecord(record, &data);
        // The new record is freed at the end of each pass, so its allocation and destruction count
        // in the measured time.
        std::unique_ptr<DAO> back(mapper->fromRecord(record));
        benchmark::DoNotOptimize(back.get());
    }
}
const auto* const kPair =
    grevik_bench::contender("toRecord + fromRecord, full record", "library", BM_ToRecordFromRecord);

void BM_ToRecord(benchmark::State& state) {
    BasicDataDAO data = fullySet();
    std::unique_ptr<BasicDataMapper> mapper(static_cast<BasicDataMapper*>(data.createMapper()));
    RowRecord record;
    for (auto _ : state) {
        // The record lives outside the loop, so passes after the first write over values already
        // there.
        mapper->toRecord(record, &data);
        benchmark::DoNotOptimize(record.colValue[0].data());
    }
}
const auto* const kTo = grevik_bench::contender("toRecord, full record", "library", BM_ToRecord);

void BM_FromRecord(benchmark::State& state) {
    BasicDataDAO data = fullySet();
    std::unique_ptr<BasicDataMapper> mapper(static_cast<BasicDataMapper*>(data.createMapper()));
    RowRecord record;
    // One untimed toRecord fills the input, which leaves fromRecord alone in the loop.
    mapper->toRecord(record, &data);
    for (auto _ : state) {
        std::unique_ptr<DAO> back(mapper->fromRecord(record));
        benchmark::DoNotOptimize(back.get());
    }
}
const auto* const kFrom =
    grevik_bench::contender("fromRecord, full record", "library", BM_FromRecord);

}  // namespace
