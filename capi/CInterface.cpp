// The C interface (tevra_grevik.h) over StringHelper, BasicDataDAO and the store. Each function
// turns C texts into the C++ interface's arguments, calls it, and turns every exception into a
// code: nothing thrown here ever reaches a host built with another compiler.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"
#include "capi/tevra_grevik.h"
#include "platform/DataStore.h"
#include "stringhelper/StringHelper.h"

using QuellarSpace::BasicDataDAO;
using QuellarSpace::DataStore;
using QuellarSpace::ResultMsg;
using QuellarSpace::StringHelper;

// The codes of the header are the store's, value for value.
#define GREVIK_SAME_CODE_(name, value, member) \
    static_assert(int32_t{name} == int32_t{DataStore::member}, #name " is DataStore::" #member);
// The list expands the macro once for each code, so a code that differs from its DataStore member
// stops the build.
GREVIK_STORE_CODES(GREVIK_SAME_CODE_)
#undef GREVIK_SAME_CODE_
static_assert(GREVIK_VERSION == GREVIK_PROJECT_VERSION, "the header's version is the project's");

namespace {

// ---- The record's members, from the header's list, against the column table ----

struct CMember {
    std::string_view name;
    // An entry sets one of the two member pointers and leaves the other null; which one is set
    // tells the member's type.
    double grevik_basic_data::*real;
    int32_t grevik_basic_data::*integer;
    size_t offset;
};

// The name becomes a string literal, so its data() ends in a zero byte and can be handed out as a
// C text.
#define GREVIK_REAL_ENTRY_(name) \
    CMember{#name, &grevik_basic_data::name, nullptr, offsetof(grevik_basic_data, name)},
#define GREVIK_INTEGER_ENTRY_(name) \
    CMember{#name, nullptr, &grevik_basic_data::name, offsetof(grevik_basic_data, name)},
constexpr CMember kCMembers[] = {
    GREVIK_BASIC_DATA_MEMBERS(GREVIK_REAL_ENTRY_, GREVIK_INTEGER_ENTRY_)};
#undef GREVIK_REAL_ENTRY_
#undef GREVIK_INTEGER_ENTRY_

// The copying loops use one index for both tables, so their order must agree as well as their
// contents. The sizes are compared first, so that the loop cannot index past the column table.
constexpr bool membersMatchColumns() {
    if (std::size(kCMembers) != QuellarSpace::kBasicDataColumns.size()) return false;
    for (size_t i = 0; i < std::size(kCMembers); ++i) {
        const auto& column = QuellarSpace::kBasicDataColumns[i];
        if (kCMembers[i].name != QuellarSpace::memberName(column)) return false;
        // The pointers belong to different classes and cannot be compared with each other, so only
        // their being set is. Without this check, toDao and fromDao could go through a null member
        // pointer, since they choose the type by the column alone.
        if ((kCMembers[i].real != nullptr) != (column.real != nullptr)) return false;
        if ((kCMembers[i].integer != nullptr) != (column.integer != nullptr)) return false;
        // grevik_basic_data_column hands the names out as C texts.
        if (column.name.data()[column.name.size()] != '\0') return false;
    }
    return true;
}
static_assert(membersMatchColumns(),
              "grevik_basic_data holds every member of the column table, in its order, by name "
              "and type");

// What grevik_basic_data_column hands out: names from literals, which end in a zero.
struct ColumnTable {
    grevik_column entries[std::size(kCMembers)];
    constexpr ColumnTable() : entries{} {
        for (size_t i = 0; i < std::size(kCMembers); ++i) {
            const auto& column = QuellarSpace::kBasicDataColumns[i];
            entries[i] = {kCMembers[i].name.data(), column.name.data(), column.typeCode,
                          kCMembers[i].offset};
        }
    }
};
// Built at compile time and kept for the whole program, so the pointers that
// grevik_basic_data_column returns stay valid and are not for the host to free.
constexpr ColumnTable kColumnTable;

// The ID is copied by itself and the loop covers the column table, so a member added to both lists
// is copied with no change here.
void toDao(const grevik_basic_data& from, BasicDataDAO& to) {
    to.ID = from.ID;
    for (size_t i = 0; i < std::size(kCMembers); ++i) {
        const auto& column = QuellarSpace::kBasicDataColumns[i];
        if (column.real) {
            to.*column.real = from.*kCMembers[i].real;
        } else {
            to.*column.integer = from.*kCMembers[i].integer;
        }
    }
}

void fromDao(const BasicDataDAO& from, grevik_basic_data& to) {
    to.ID = from.ID;
    for (size_t i = 0; i < std::size(kCMembers); ++i) {
        const auto& column = QuellarSpace::kBasicDataColumns[i];
        if (column.real) {
            // Testing the column is enough to choose both pointers, because membersMatchColumns
            // has proved that the two entries have the same type.
            to.*kCMembers[i].real = from.*column.real;
        } else {
            to.*kCMembers[i].integer = from.*column.integer;
        }
    }
}

// ---- Texts ----

bool validText(const char* text, size_t size) { return text != nullptr || size == 0; }

// A null pointer gives an empty view whatever the size. Functions that must report a null text
// with a size call validText first; the searches simply treat it as empty.
std::string_view view(const char* text, size_t size) {
    return text == nullptr ? std::string_view() : std::string_view(text, size);
}

// The text up to its first zero byte, within `size`, as the C++ functions read a c_str().
std::string_view untilZero(const char* text, size_t size) {
    const std::string_view whole = view(text, size);
    // With no zero byte, find gives npos and substr keeps the whole view. The five bytes "ab",
    // zero, "cd" give "ab".
    return whole.substr(0, whole.find('\0'));
}

// A new text of the library's C runtime; false when there is no memory for it.
bool makeText(std::string_view bytes, grevik_text& out) {
    // Cleared before the allocation, so a false return leaves an empty text that can still be
    // passed to grevik_text_free.
    out = {nullptr, 0};
    // One byte more than the text, for the closing zero: three bytes take a block of four and
    // report a size of 3. An empty text still gets a block, so its data is not null.
    auto* data = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (data == nullptr) return false;
    // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    data[bytes.size()] = '\0';
    out = {data, bytes.size()};
    return true;
}

// Runs `make`, which returns the C++ interface's text, and hands it out as `*out`.
template <typename Make>
int32_t textResult(grevik_text* out, Make make) noexcept {
    // Tested before make runs, so a call with nowhere to put its result does no work.
    if (out == nullptr) return GREVIK_INVALID_ARGUMENT;
    *out = {nullptr, 0};
    try {
        const std::string text = make();
        return makeText(text, *out) ? GREVIK_OK : GREVIK_NO_MEMORY;
    } catch (const std::bad_alloc&) {
        // The memory failures are caught ahead of the general handler, which would otherwise
        // report them as GREVIK_FAILED.
        return GREVIK_NO_MEMORY;
    } catch (const std::length_error&) {
        return GREVIK_NO_MEMORY;  // a text longer than a std::string may be: no memory holds it
    } catch (...) {
        return GREVIK_FAILED;
    }
}

// Copies a store's result into `message` (when asked) and returns its code.
int32_t storeResult(const ResultMsg& result, grevik_text* message) noexcept {
    // The message is an extra: if there is no memory to copy it, it stays empty and the code of
    // the operation is returned unchanged.
    if (message != nullptr) {
        try {
            makeText(result.message, *message);
        } catch (...) {
            *message = {nullptr, 0};
        }
    }
    return result.code;
}

// Runs a store operation that returns a ResultMsg, with every exception as a code.
template <typename Operation>
int32_t storeCall(grevik_text* message, Operation operation) noexcept {
    // Cleared before the operation, so that the paths which return without a message, such as the
    // one for bad_alloc, do not leave the caller's old pointer in it.
    if (message != nullptr) *message = {nullptr, 0};
    try {
        // The operation runs inside the try block, so its exceptions are caught here; a code it
        // returns normally passes through as it is.
        return storeResult(operation(), message);
    } catch (const std::bad_alloc&) {
        return GREVIK_NO_MEMORY;
    } catch (const std::exception& e) {
        return storeResult(ResultMsg{GREVIK_FAILED, e.what()}, message);
    } catch (...) {
        return storeResult(ResultMsg{GREVIK_FAILED, "unknown failure"}, message);
    }
}

// Trims `text` in place to the part `keep` says, which lies inside it.
void keepOnly(grevik_text* text, std::string_view kept) {
    if (text == nullptr || text->data == nullptr) return;
    const size_t size = kept.size();
    // The kept part lies inside the text, so an equal size means that nothing was trimmed and no
    // byte needs to be written.
    if (size == text->size) return;
    // The source and the target share one buffer and may overlap, which memmove allows and memcpy
    // does not.
    std::memmove(text->data, kept.data(), size);
    // The new size is smaller than the old one, so the zero falls inside the block. The block
    // itself is neither moved nor shrunk, and grevik_text_free releases it as before.
    text->data[size] = '\0';
    text->size = size;
}

// Searches read the caller's bytes where they are: the C++ functions take copies, which a search
// does not need and whose allocation could fail where these cannot. Positions as the C++ ones.
int toIndex(size_t pos) {
    // A position too large for an int is reported as -1, the same as a character that was not
    // found.
    return pos == std::string_view::npos || pos > static_cast<size_t>(INT_MAX)
               ? -1
               : static_cast<int>(pos);
}

int32_t inPlace(char* buffer, size_t capacity,
                std::string (*convert)(const std::string&)) noexcept {
    // A null buffer counts as nothing to convert and succeeds, whatever the capacity.
    if (buffer == nullptr) return GREVIK_OK;
    try {
        // The input ends at the first zero byte or at the capacity, so a buffer without a zero is
        // not read past its end. The conversion works on a copy, so the buffer stays unchanged
        // until the result is known to fit.
        const std::string converted = convert(std::string(untilZero(buffer, capacity)));
        // The equal case fails too, because the closing zero needs a byte: with a capacity of 8, a
        // result of 7 bytes fits and one of 8 does not. Converting to UTF-8 can lengthen a text,
        // as a Chinese character of two GBK bytes usually takes three.
        if (converted.size() >= capacity) return GREVIK_BUFFER_TOO_SMALL;
        std::memcpy(buffer, converted.c_str(), converted.size() + 1);
        return GREVIK_OK;
    } catch (const std::bad_alloc&) {
        return GREVIK_NO_MEMORY;
    } catch (...) {
        return GREVIK_FAILED;
    }
}

// The calling thread's open transaction, if it began one here. The destructor rolls back one that
// the thread leaves open at its end, so that no ended thread holds the store's lock.
thread_local std::unique_ptr<DataStore::Transaction> openTransaction;

}  // namespace

extern "C" {

int32_t grevik_version(void) { return GREVIK_VERSION; }

void grevik_text_free(grevik_text* text) {
    if (text == nullptr) return;
    // The data comes from malloc in this library, so it must be freed here and not by the host's
    // own runtime. Free accepts null, and clearing the struct afterwards makes a second call do
    // nothing.
    std::free(text->data);
    *text = {nullptr, 0};
}

void grevik_text_list_free(grevik_text_list* list) {
    if (list == nullptr) return;
    // The texts are freed before the array that holds them. Items never filled are {NULL, 0} and
    // pass through harmlessly, so a half-built list can be released here too.
    for (size_t i = 0; list->items != nullptr && i < list->count; ++i) {
        grevik_text_free(&list->items[i]);
    }
    std::free(list->items);
    *list = {nullptr, 0};
}

// ---- Numbers ----

int32_t grevik_int_to_string(int value, grevik_text* out) {
    // The conversion is passed as a lambda so that it runs inside textResult's try block; calling
    // it out here would let its exceptions escape to the host.
    return textResult(out, [&] { return StringHelper::int2String(value); });
}

int32_t grevik_long_to_string(long value, grevik_text* out) {
    return textResult(out, [&] { return StringHelper::long2String(value); });
}

int32_t grevik_double_to_string(double value, grevik_text* out) {
    return textResult(out, [&] { return StringHelper::doubleTostring(value); });
}

// The parsers read only up to the first zero byte, so a short text of their own suffices; the
// C++ functions are called with it because they alone decide what the text means.
int grevik_string_to_int(const char* text) {
    try {
        // A null text is passed on as an empty one. An exception gives 0, which the caller cannot
        // tell from a parsed zero; the long and double parsers do the same.
        return StringHelper::string2int(text == nullptr ? "" : text);
    } catch (...) {
        return 0;
    }
}

long grevik_string_to_long(const char* text) {
    try {
        return StringHelper::string2long(text == nullptr ? "" : text);
    } catch (...) {
        return 0;
    }
}

double grevik_string_to_double(const char* text) {
    try {
        return StringHelper::stringTodouble(text == nullptr ? "" : text);
    } catch (...) {
        return 0;
    }
}

// ---- Case, trimming, searching, replacing, splitting ----

#define GREVIK_TEXT_TO_TEXT_(cname, function)                                            \
    int32_t cname(const char* text, size_t size, grevik_text* out) {                     \
        if (!validText(text, size)) {                                                    \
            if (out != nullptr) *out = {nullptr, 0};                                     \
            return GREVIK_INVALID_ARGUMENT;                                              \
        }                                                                                \
        return textResult(out, [&] { return function(std::string(view(text, size))); }); \
    }

// Each line defines one exported function. They pass on all `size` bytes, zero bytes included,
// unlike the functions that use untilZero, and a null text with a size above 0 is refused with
// `out` cleared.
GREVIK_TEXT_TO_TEXT_(grevik_str_to_upper, StringHelper::strToUpper)
GREVIK_TEXT_TO_TEXT_(grevik_str_to_lower, StringHelper::strToLower)
GREVIK_TEXT_TO_TEXT_(grevik_str_first_upper, StringHelper::strFirstUpper)
GREVIK_TEXT_TO_TEXT_(grevik_str_first_lower, StringHelper::strFirstLower)
GREVIK_TEXT_TO_TEXT_(grevik_gbk_to_utf8, StringHelper::GBKToUTF8)
GREVIK_TEXT_TO_TEXT_(grevik_utf8_to_gbk, StringHelper::UTF8ToGBK)
GREVIK_TEXT_TO_TEXT_(grevik_hex_to_str, StringHelper::HexToStr)
#undef GREVIK_TEXT_TO_TEXT_

int32_t grevik_string_to_hex(const char* data, size_t size, grevik_text* out) {
    // A null pointer with a size of 0 passes as empty data; with any other size it is an error.
    if (!validText(data, size)) {
        if (out != nullptr) *out = {nullptr, 0};
        return GREVIK_INVALID_ARGUMENT;
    }
    return textResult(out,
                      [&] { return StringHelper::StringToHex(std::string(view(data, size))); });
}

void grevik_trim_space(grevik_text* text) {
    if (text == nullptr) return;
    std::string_view kept = view(text->data, text->size);
    // In a text of spaces alone, find_first_not_of gives npos; min turns that into the full size,
    // since remove_prefix must not go past the end.
    kept.remove_prefix(std::min(kept.find_first_not_of(' '), kept.size()));
    const size_t last = kept.find_last_not_of(' ');
    // For two spaces, "ab" and two spaces, the prefix is gone already, the last other character is
    // at 1, and the first two bytes are kept. Only the space character is trimmed; tabs and line
    // ends stay.
    kept = kept.substr(0, last == std::string_view::npos ? 0 : last + 1);
    keepOnly(text, kept);
}

void grevik_trim_left_space(grevik_text* text) {
    if (text == nullptr) return;
    std::string_view kept = view(text->data, text->size);
    // The same limit as in grevik_trim_space: a text of spaces alone becomes empty.
    kept.remove_prefix(std::min(kept.find_first_not_of(' '), kept.size()));
    keepOnly(text, kept);
}

void grevik_trim_right_space(grevik_text* text) {
    if (text == nullptr) return;
    const std::string_view whole = view(text->data, text->size);
    const size_t last = whole.find_last_not_of(' ');
    // The kept part starts where the text starts, so keepOnly only sets a new end. When no other
    // character is found, the text becomes empty.
    keepOnly(text, whole.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

int grevik_first_char_index(const char* text, size_t size, char c) {
    // A null text is searched as an empty one and gives -1.
    return toIndex(view(text, size).find(c));
}

int grevik_last_char_index(const char* text, size_t size, char c) {
    return toIndex(view(text, size).rfind(c));
}

int grevik_is_sub_str(const char* text, size_t size, const char* part, size_t part_size) {
    // An empty part is found at position 0 of any text, even an empty one, so the answer is then
    // 1; a null part counts as empty.
    return view(text, size).find(view(part, part_size)) != std::string_view::npos;
}

int grevik_string_start_with(const char* text, size_t size, const char* prefix,
                             size_t prefix_size) {
    // An empty or null prefix matches every text, and the same holds for the suffix in
    // grevik_string_end_with.
    return view(text, size).starts_with(view(prefix, prefix_size));
}

int grevik_string_end_with(const char* text, size_t size, const char* suffix, size_t suffix_size) {
    return view(text, size).ends_with(view(suffix, suffix_size));
}

int32_t grevik_string_replace(const char* text, size_t size, const char* pattern,
                              size_t pattern_size, const char* replacement, size_t replacement_size,
                              grevik_text* out) {
    // Each of the three texts may be null only when its size is 0, so a null replacement of size 0
    // is accepted as an empty one.
    if (!validText(text, size) || !validText(pattern, pattern_size) ||
        !validText(replacement, replacement_size)) {
        if (out != nullptr) *out = {nullptr, 0};
        return GREVIK_INVALID_ARGUMENT;
    }
    return textResult(out, [&] {
        // string_replace changes its argument, so it gets a copy and the caller's text stays as it
        // was.
        std::string result(view(text, size));
        StringHelper::string_replace(result, std::string(view(pattern, pattern_size)),
                                     std::string(view(replacement, replacement_size)));
        return result;
    });
}

int32_t grevik_split_string(const char* text, size_t size, const char* delimiters,
                            grevik_text_list* out) {
    // The list is cleared between the two checks, so a refused text leaves an empty list that can
    // still be freed.
    if (out == nullptr) return GREVIK_INVALID_ARGUMENT;
    *out = {nullptr, 0};
    if (!validText(text, size)) return GREVIK_INVALID_ARGUMENT;
    try {
        // Only the part before the first zero byte is split, while grevik_string_replace works on
        // all `size` bytes.
        const std::vector<std::string> items =
            StringHelper::splitString(std::string(untilZero(text, size)), delimiters);
        // calloc: every item is {NULL, 0} until made, so a failure part-way releases cleanly.
        grevik_text_list list{static_cast<grevik_text*>(std::calloc(
                                  items.empty() ? 1 : items.size(), sizeof(grevik_text))),
                              items.size()};
        // Null can only mean a lack of memory here: an empty result asks for one entry, because
        // calloc may return null for a request of none.
        if (list.items == nullptr) return GREVIK_NO_MEMORY;
        for (size_t i = 0; i < items.size(); ++i) {
            // The list is built in a local variable and reaches `out` only when complete, so a
            // failure leaves the caller with {NULL, 0}.
            if (!makeText(items[i], list.items[i])) {
                grevik_text_list_free(&list);
                return GREVIK_NO_MEMORY;
            }
        }
        *out = list;
        return GREVIK_OK;
    } catch (const std::bad_alloc&) {
        return GREVIK_NO_MEMORY;
    } catch (...) {
        return GREVIK_FAILED;
    }
}

int32_t grevik_gbk_to_utf8_in_place(char* buffer, size_t capacity) {
    // The lambda captures nothing, so it converts to the plain function pointer that inPlace
    // takes.
    return inPlace(buffer, capacity,
                   [](const std::string& text) { return StringHelper::GBKToUTF8(text); });
}

int32_t grevik_utf8_to_gbk_in_place(char* buffer, size_t capacity) {
    return inPlace(buffer, capacity,
                   [](const std::string& text) { return StringHelper::UTF8ToGBK(text); });
}

// ---- Time, identifiers, paths ----

int32_t grevik_curr_time_str(int type, grevik_text* out) {
    return textResult(out, [&] { return StringHelper::currTimeStr(type); });
}

int32_t grevik_date_to(int days, grevik_text* out) {
    return textResult(out, [&] { return StringHelper::dateTo(days); });
}

int32_t grevik_create_guid(grevik_text* out) {
    return textResult(out, [] {
        std::string guid = StringHelper::createGUID();
        // A host on another C runtime reads the process's output, not this runtime's buffer.
        std::cout.flush();
        return guid;
    });
}

int grevik_path_type(const char* path, size_t size) {
    try {
        // Only the part before the first zero byte is the path, and a null path is read as empty.
        // An exception gives -2.
        return StringHelper::pathType(std::string(untilZero(path, size)));
    } catch (...) {
        return -2;
    }
}

// ---- The store ----

int32_t grevik_store_open(const char* target, grevik_text* message) {
    if (target == nullptr) {
        // Goes through storeCall like a real open, so the caller gets a message as well as the
        // code.
        return storeCall(message, [] {
            return ResultMsg{GREVIK_INVALID_ARGUMENT,
                             "no store named: the target is a null pointer"};
        });
    }
    return storeCall(message, [&] { return DataStore::open(target); });
}

void grevik_store_close(void) {
    // The function returns nothing, so a failure to close is dropped here and not reported to the
    // host.
    try {
        DataStore::close();
    } catch (...) {
    }
}

int grevik_store_is_open(void) {
    try {
        return DataStore::isOpen();
    } catch (...) {
        return 0;
    }
}

int32_t grevik_transaction_begin(grevik_text* message) {
    return storeCall(message, [] {
        // A thread holds at most one transaction here; a second begin is refused and leaves the
        // first one open.
        if (openTransaction) {
            return ResultMsg{GREVIK_TRANSACTION_MISUSE,
                             "a transaction is already open on this thread"};
        }
        auto transaction = std::make_unique<DataStore::Transaction>();
        ResultMsg result = transaction->result();
        // Only an open transaction is kept for the thread. After a failed begin the object is
        // destroyed on return, so the thread can try again, while the result has already been
        // copied out of it.
        if (transaction->isOpen()) openTransaction = std::move(transaction);
        return result;
    });
}

int32_t grevik_transaction_commit(grevik_text* message) {
    return storeCall(message, [] {
        if (!openTransaction) {
            return ResultMsg{GREVIK_TRANSACTION_MISUSE, "no transaction is open on this thread"};
        }
        // Taken out of the thread's variable before the commit, so whether that succeeds, fails or
        // throws, the thread has no open transaction afterwards and can begin a new one.
        const std::unique_ptr<DataStore::Transaction> transaction = std::move(openTransaction);
        return transaction->commit();
    });
}

void grevik_transaction_rollback(void) {
    try {
        // With no transaction open this does nothing, so a rollback after a commit is harmless.
        openTransaction.reset();  // the destructor rolls back
    } catch (...) {
    }
}

const grevik_column* grevik_basic_data_column(size_t index) {
    // Null marks the end, so a host can count up from index 0 until it gets null without knowing
    // the number of columns.
    return index < std::size(kColumnTable.entries) ? &kColumnTable.entries[index] : nullptr;
}

// The size as this library was compiled, which a host can compare with the size of its own
// declaration.
size_t grevik_basic_data_size(void) { return sizeof(grevik_basic_data); }

int32_t grevik_basic_data_find_by_id(int32_t id, grevik_basic_data* out, grevik_text* message) {
    // The store is not called without a place for the record; the message is cleared, and only the
    // code tells why.
    if (out == nullptr) {
        if (message != nullptr) *message = {nullptr, 0};
        return GREVIK_INVALID_ARGUMENT;
    }
    return storeCall(message, [&] {
        BasicDataDAO* found = nullptr;
        ResultMsg result = BasicDataDAO::FindByID(id, found);
        // The found record belongs to the caller, so it is owned from here on and freed on return
        // or if something below throws.
        const std::unique_ptr<BasicDataDAO> owned(found);
        // When no record came back, `out` keeps what it held before, so a host must not take its
        // contents for a result.
        if (owned) fromDao(*owned, *out);
        return result;
    });
}

int32_t grevik_basic_data_find_first(grevik_basic_data* out, grevik_text* message) {
    if (out == nullptr) {
        if (message != nullptr) *message = {nullptr, 0};
        return GREVIK_INVALID_ARGUMENT;
    }
    return storeCall(message, [&] {
        BasicDataDAO* found = nullptr;
        ResultMsg result = BasicDataDAO::FindAll(found);
        const std::unique_ptr<BasicDataDAO> owned(found);
        // Copies the one record that `found` points to, under the same rules of ownership as in
        // grevik_basic_data_find_by_id.
        if (owned) fromDao(*owned, *out);
        return result;
    });
}

int32_t grevik_basic_data_save(grevik_basic_data* data, int32_t flag, grevik_text* message) {
    if (data == nullptr) {
        if (message != nullptr) *message = {nullptr, 0};
        return GREVIK_INVALID_ARGUMENT;
    }
    return storeCall(message, [&] {
        BasicDataDAO record;
        // The ID goes into the record along with the columns, so save sees the one the caller set.
        toDao(*data, record);
        ResultMsg result = record.save(flag);
        // The ID is written back whatever code save returned, which is why `data` is not const. If
        // save throws, this line is not reached and the caller's ID stays as it was.
        data->ID = record.ID;
        return result;
    });
}

}  // extern "C"
