// A host of tevra_grevik.hpp built with another C++ library than the library's own (clang++ with
// libc++ against the libstdc++-built library), for what the ported result table and the ported
// README program leave out: std::bad_alloc from inside the library, the finders' "nothing found",
// and a second transaction on one thread. Linux only (it limits its own address space).
//   hpp_host STORE-TARGET
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "tevra_grevik.hpp"

using namespace TevraGrevik;

namespace {

int failures = 0;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "hpp_host: %s\n", what);
        ++failures;
    }
}

// Runs `work` with the address space limited to what the process maps now and `headroom` more.
template <typename Work>
void withLittleMemory(size_t headroom, Work work) {
    size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit old{};
    getrlimit(RLIMIT_AS, &old);
    rlimit tight = old;
    tight.rlim_cur = pages * 4096 + headroom;
    setrlimit(RLIMIT_AS, &tight);
    work();
    setrlimit(RLIMIT_AS, &old);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    static_assert(DataStore::kBusy == 5 && DataStore::kNeedsRecovery == 776);

    // A text that the library cannot copy within the limit: its std::bad_alloc comes out as the
    // host's, and the caller's text is as it was.
    std::string big(64 << 20, 'a');
    bool thrown = false;
    bool coded = false;
    withLittleMemory(16 << 20, [&] {
        try {
            StringHelper::string_replace(big, "a", "b");
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        grevik_text out{nullptr, 0};
        coded = grevik_utf8_to_gbk(big.data(), big.size(), &out) == GREVIK_NO_MEMORY &&
                out.data == nullptr;
        grevik_text_free(&out);
    });
    check(thrown, "string_replace without memory raised no std::bad_alloc");
    check(coded, "a conversion without memory gave no GREVIK_NO_MEMORY");
    check(big.size() == size_t(64 << 20) && big.find_first_not_of('a') == std::string::npos,
          "string_replace without memory changed the text");
    // Trimming never allocates, so it works within any limit.
    std::string padded = "  " + std::string(32 << 20, 'x') + "  ";
    withLittleMemory(1 << 20, [&] { StringHelper::TrimSpace(padded); });
    check(padded.size() == size_t(32 << 20) && padded.front() == 'x', "TrimSpace in little memory");

    // What the result table leaves out.
    check(StringHelper::StringToHex(std::string("Hi\0", 3)) == "486900", "StringToHex");
    check(StringHelper::createGUID().size() == 36, "createGUID");
    // A second try, should midnight fall between the two calls.
    check(StringHelper::currTimeStr(3) == StringHelper::dateTo(0) ||
              StringHelper::currTimeStr(3) == StringHelper::dateTo(0),
          "currTimeStr and dateTo");
    check(StringHelper::long2String(-9000000000L) == "-9000000000", "long2String of a wide long");
    char buffer[8] = "\xD6\xD0";  // "中" in GBK, rewritten as UTF-8 and back
    char* text = buffer;
    StringHelper::GBKToUTF8(text);
    check(std::string(buffer) == "\xE4\xB8\xAD" && text == buffer, "GBKToUTF8 in place");
    StringHelper::UTF8ToGBK(text);
    check(std::string(buffer) == "\xD6\xD0", "UTF8ToGBK in place");

    if (DataStore::open(argv[1]).code != 0) return 1;
    BasicDataDAO* found = nullptr;
    check(BasicDataDAO::FindAll(found).code == 0 && found == nullptr, "FindAll of an empty store");
    BasicDataDAO data;
    data.MouldedBreadth = 32.26;
    data.Calflag = -3;
    check(data.save(0).code == 0 && data.ID >= 1, "save");
    BasicDataDAO* const marker = &data;
    found = marker;
    check(BasicDataDAO::FindByID(data.ID + 1, found).code == 0 && found == marker,
          "FindByID of a missing id changed the pointer");
    found = nullptr;
    check(BasicDataDAO::FindByID(data.ID, found).code == 0 && found != nullptr, "FindByID");
    std::unique_ptr<DAO> stored(found);  // destroyed through the base
    check(found && found->MouldedBreadth == 32.26 && found->Calflag == -3 && found->LPP == 0,
          "the found record's members");

    {
        DataStore::Transaction first;
        check(first.isOpen(), "a transaction");
        {
            DataStore::Transaction second;
            check(!second.isOpen() && second.result().code == DataStore::kTransactionMisuse,
                  "a second transaction on the thread");
        }
        data.Calflag = 9;
        check(data.save(0).code == 0, "save in the transaction");
        check(first.commit().code == 0, "the first transaction commits after the second ended");
    }
    found = nullptr;
    BasicDataDAO::FindAll(found);
    stored.reset(found);
    check(found && found->Calflag == 9, "the committed change");
    DataStore::close();
    if (failures == 0) std::puts("hpp_host: passed");
    return failures == 0 ? 0 : 1;
}
