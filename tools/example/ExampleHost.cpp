// A small host program: opens the store, shows the stored basic data, changes two particulars
// and saves. Run it twice on the same file and the second run finds what the first one saved.
//
//   grevik_example [DATABASE]     (default: basicdata.db)
#include <cstdio>
#include <memory>
#include <string>

#include "basicdata/BasicDataDAO.h"
#include "platform/DataStore.h"

using QuellarSpace::BasicDataDAO;
using QuellarSpace::DataStore;
using QuellarSpace::ResultMsg;

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "basicdata.db";
    ResultMsg opened = DataStore::open(path);
    if (opened.code != 0) {
        std::fprintf(stderr, "%s\n", opened.message.c_str());
        return 1;
    }

    BasicDataDAO* found = nullptr;
    ResultMsg result = BasicDataDAO::FindAll(found);
    if (result.code != 0) {
        std::fprintf(stderr, "%s\n", result.message.c_str());
        return 1;
    }
    std::unique_ptr<BasicDataDAO> data(found ? found : new BasicDataDAO);
    if (found) {
        std::printf("stored record %d: LPP %.15g, MouldedBreadth %.15g, BilgeKeel %d\n", data->ID,
                    data->LPP, data->MouldedBreadth, data->BilgeKeel);
    } else {
        std::printf("no basic data stored in %s yet\n", path.c_str());
    }

    data->LPP += 10.5;
    data->MouldedBreadth = 32.26;
    data->BilgeKeel += 1;
    result = data->save(0);
    if (result.code != 0) {
        std::fprintf(stderr, "%s\n", result.message.c_str());
        return 1;
    }
    std::printf("saved record %d: LPP %.15g, MouldedBreadth %.15g, BilgeKeel %d\n", data->ID,
                data->LPP, data->MouldedBreadth, data->BilgeKeel);
    DataStore::close();
    return 0;
}
