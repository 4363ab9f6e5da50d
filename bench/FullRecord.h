// The basic-data record that the mapping and store benchmarks convert and store: every member
// set, the reals to values of 16 and 17 significant digits.
#pragma once

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"

namespace grevik_bench {

inline QuellarSpace::BasicDataDAO fullySet() {
    QuellarSpace::BasicDataDAO data;
    int n = 0;
    for (const QuellarSpace::BasicDataColumn& column : QuellarSpace::kBasicDataColumns) {
        ++n;
        if (column.real) {
            data.*column.real = 1000.0 / (n * 7.0 + 0.123);
        } else {
            data.*column.integer = n * 12345;
        }
    }
    return data;
}

}  // namespace grevik_bench
