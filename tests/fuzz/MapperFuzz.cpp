// BasicDataMapper::fromRecord on row records of the fuzzer's making (column names right, nearly
// right or wrong, in any slots and repeated; value texts of any kind), against a lookup that
// scans the 80 slots in order for each column. The record must come through unchanged, and the
// object must survive toRecord and fromRecord again with its values' fifteen-digit texts.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"
#include "basicdata/BasicDataMapper.h"
#include "stringhelper/StringHelper.h"

using namespace QuellarSpace;

namespace {

std::string lookedUp(const RowRecord& record, std::string_view name) {
    for (int slot = 0; slot < RowRecord::kCapacity; ++slot) {
        if (record.colName[slot] == name) return record.colValue[slot];
    }
    return "";
}

std::string columnName(FuzzedDataProvider& in) {
    std::string name(kBasicDataColumns[in.ConsumeIntegralInRange<size_t>(0, 43)].name);
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            return "id";
        case 1:  // one byte changed: case, a neighbour, a cut or a trailing space
            if (const size_t at = in.ConsumeIntegralInRange<size_t>(0, name.size() - 1);
                in.ConsumeBool()) {
                name[at] = static_cast<char>(name[at] ^ (in.ConsumeBool() ? 0x20 : 0x01));
            } else {
                name.resize(in.ConsumeBool() ? at : name.size());
                name += in.ConsumeBool() ? " " : "";
            }
            return name;
        case 2:
            return in.ConsumeRandomLengthString(40);
        default:
            return name;
    }
}

std::string valueText(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return std::to_string(in.ConsumeIntegral<int64_t>());
        case 1:
            return StringHelper::doubleTostring(
                std::bit_cast<double>(in.ConsumeIntegral<uint64_t>()));
        default:
            return in.ConsumeRandomLengthString(30);
    }
}

bool same(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

std::string described(const RowRecord& r) {
    std::string out = r.tableName + "|" + std::to_string(r.colCount);
    for (int i = 0; i < RowRecord::kCapacity; ++i) {
        out += "|" + r.colName[i] + "=" + std::to_string(r.colType[i]) + ":" + r.colValue[i];
    }
    return out;
}

std::unique_ptr<BasicDataDAO> read(BasicDataMapper& mapper, RowRecord& record) {
    std::unique_ptr<DAO> made(mapper.fromRecord(record));
    auto* data = dynamic_cast<BasicDataDAO*>(made.get());
    FUZZ_CHECK("fromRecord gives a BasicDataDAO", data != nullptr);
    made.release();
    return std::unique_ptr<BasicDataDAO>(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    RowRecord record;
    record.tableName = in.ConsumeRandomLengthString(16);
    record.colCount = in.ConsumeIntegral<int32_t>();
    for (int slot = 0; slot < RowRecord::kCapacity && in.remaining_bytes() > 0; ++slot) {
        if (in.ConsumeIntegralInRange(0, 7) == 0) continue;  // an empty slot
        record.colName[slot] = columnName(in);
        record.colType[slot] = in.ConsumeIntegral<int32_t>();
        record.colValue[slot] = valueText(in);
    }
    const std::string before = described(record);

    BasicDataMapper mapper;
    mapper.tableName = std::string(kBasicDataTable);
    const std::unique_ptr<BasicDataDAO> found = read(mapper, record);
    FUZZ_EQ("fromRecord leaves the record as it was", described(record), before);

    FUZZ_EQ("ID", std::to_string(found->ID),
            std::to_string(StringHelper::string2int(lookedUp(record, "id"))));
    for (const BasicDataColumn& column : kBasicDataColumns) {
        const std::string text = lookedUp(record, column.name);
        if (column.real) {
            FUZZ_CHECK(column.name.data(),
                       same((*found).*column.real, StringHelper::stringTodouble(text)));
        } else {
            FUZZ_EQ(column.name.data(), std::to_string((*found).*column.integer),
                    std::to_string(StringHelper::string2int(text)));
        }
    }

    // Written and read again, integers come back as they were and reals as the value of their
    // fifteen-digit text; the identifier is not written, so it reads as 0.
    RowRecord written;
    FUZZ_CHECK("toRecord fills the record", mapper.toRecord(written, found.get()) == 0);
    const std::unique_ptr<BasicDataDAO> again = read(mapper, written);
    FUZZ_CHECK("the identifier is not written", again->ID == 0);
    for (const BasicDataColumn& column : kBasicDataColumns) {
        if (column.real) {
            const double value = (*found).*column.real;
            FUZZ_CHECK(column.name.data(),
                       same((*again).*column.real,
                            StringHelper::stringTodouble(StringHelper::doubleTostring(value))));
        } else {
            FUZZ_CHECK(column.name.data(), (*again).*column.integer == (*found).*column.integer);
        }
    }
    return 0;
}
