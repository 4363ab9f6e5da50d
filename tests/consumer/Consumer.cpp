// A host program of the installed library: stores the basic data in the database file named by its
// argument, finds it again, and prints it through the installed headers' column table.
#include <cstdio>
#include <memory>

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"
#include "platform/DataStore.h"
#include "stringhelper/StringHelper.h"

using namespace QuellarSpace;

int main(int argc, char** argv) {
    if (argc != 2 || DataStore::open(argv[1]).code != 0) return 1;
    BasicDataDAO data;
    data.LPP = 182.5;
    data.BilgeKeel = 1;
    if (data.save(0).code != 0) return 1;

    BasicDataDAO* found = nullptr;
    BasicDataDAO::FindAll(found);
    std::unique_ptr<BasicDataDAO> stored(found);
    if (!stored || stored->LPP != 182.5 || stored->BilgeKeel != 1) return 1;
    // Host code may call the static helpers through an object as well.
    const StringHelper text;
    for (const BasicDataColumn& column : kBasicDataColumns) {
        if (column.name != "CLPP_1") continue;
        std::printf("consumer: record %s stores %s = %s\n", text.int2String(stored->ID).c_str(),
                    std::string(memberName(column)).c_str(),
                    text.doubleTostring(stored.get()->*column.real).c_str());
    }
    DataStore::close();
    return 0;
}
