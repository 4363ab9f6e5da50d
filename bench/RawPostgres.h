// The raw contender of the PostgreSQL store benchmarks: the basic-data table made on a connection
// with libpq alone, one prepared upsert of the 44 values bound in binary, and one prepared select
// by id whose binary values fill a record. The caller owns the connection, which must outlive
// this object; one thread uses both.
#pragma once

#include <libpq-fe.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"

namespace grevik_bench {

class RawBasicDataStatements {
public:
    // Makes the table and prepares the statements "write" and "read" on `conn`.
    explicit RawBasicDataStatements(PGconn* conn)
        : conn_(conn),
          bytes_(8 * (kColumns.size() + 1)),
          values_(kColumns.size() + 1),
          lengths_(kColumns.size() + 1),
          formats_(kColumns.size() + 1, 1) {
        const std::string table = "\"" + std::string(QuellarSpace::kBasicDataTable) + "\"";
        std::string create = "CREATE TABLE " + table + " (\"id\" integer PRIMARY KEY";
        std::string columns, placeholders = "$1", updates;
        std::vector<Oid> types{23};
        for (size_t i = 0; i < kColumns.size(); ++i) {
            const QuellarSpace::BasicDataColumn& column = kColumns[i];
            const std::string name = "\"" + std::string(column.name) + "\"";
            create += ", " + name + (column.real ? " double precision" : " integer");
            columns += ", " + name;
            placeholders += ", $" + std::to_string(i + 2);
            updates += (i ? ", " : "") + name + " = EXCLUDED." + name;
            types.push_back(column.real ? 701 : 23);
        }
        PQclear(PQexec(conn_, (create + ")").c_str()));
        const std::string upsert = "INSERT INTO " + table + " (\"id\"" + columns + ") VALUES (" +
                                   placeholders + ") ON CONFLICT (\"id\") DO UPDATE SET " + updates;
        const std::string select =
            "SELECT \"id\"" + columns + " FROM " + table + " WHERE \"id\" = $1";
        PQclear(PQprepare(conn_, "write", upsert.c_str(), int(types.size()), types.data()));
        PQclear(PQprepare(conn_, "read", select.c_str(), 1, types.data()));
    }

    // Upserts `data` as the row of id 1; false when the server refused it.
    bool write(const QuellarSpace::BasicDataDAO& data) {
        putBigEndian(bytes_.data(), 1, 4);
        values_[0] = bytes_.data();
        lengths_[0] = 4;
        for (size_t i = 0; i < kColumns.size(); ++i) {
            const QuellarSpace::BasicDataColumn& column = kColumns[i];
            char* slot = bytes_.data() + 8 * (i + 1);
            if (column.real) {
                putBigEndian(slot, std::bit_cast<uint64_t>(data.*column.real), 8);
                lengths_[i + 1] = 8;
            } else {
                putBigEndian(slot, std::bit_cast<uint32_t>(data.*column.integer), 4);
                lengths_[i + 1] = 4;
            }
            values_[i + 1] = slot;
        }
        PGresult* written = PQexecPrepared(conn_, "write", int(values_.size()), values_.data(),
                                           lengths_.data(), formats_.data(), 1);
        const bool stored = PQresultStatus(written) == PGRES_COMMAND_OK;
        PQclear(written);
        return stored;
    }

    // The row of id 1 as a record; null when there is none. Only after a write, whose id
    // parameter it reuses.
    std::unique_ptr<QuellarSpace::BasicDataDAO> read() {
        PGresult* r =
            PQexecPrepared(conn_, "read", 1, values_.data(), lengths_.data(), formats_.data(), 1);
        std::unique_ptr<QuellarSpace::BasicDataDAO> found;
        if (PQntuples(r) == 1) {
            found = std::make_unique<QuellarSpace::BasicDataDAO>();
            found->ID = int32_t(bigEndian(PQgetvalue(r, 0, 0), 4));
            for (size_t i = 0; i < kColumns.size(); ++i) {
                const QuellarSpace::BasicDataColumn& column = kColumns[i];
                const char* value = PQgetvalue(r, 0, int(i + 1));
                if (column.real) {
                    found.get()->*column.real = std::bit_cast<double>(bigEndian(value, 8));
                } else {
                    found.get()->*column.integer = int32_t(bigEndian(value, 4));
                }
            }
        }
        PQclear(r);
        return found;
    }

private:
    static constexpr const auto& kColumns = QuellarSpace::kBasicDataColumns;

    static void putBigEndian(char* out, uint64_t value, int length) {
        for (int i = 0; i < length; ++i) out[i] = char(value >> (8 * (length - 1 - i)));
    }

    static uint64_t bigEndian(const char* bytes, int length) {
        uint64_t value = 0;
        for (int i = 0; i < length; ++i) {
            value = (value << 8) | static_cast<unsigned char>(bytes[i]);
        }
        return value;
    }

    PGconn* conn_;
    std::vector<char> bytes_;
    std::vector<const char*> values_;
    std::vector<int> lengths_, formats_;
};

}  // namespace grevik_bench
