// tevra_grevik.hpp: the C++ interface of the Tevra_Grevik library for hosts built with any C++
// compiler and library (Visual C++, clang with libc++), header-only over the C interface
// (tevra_grevik.h), so that it is compiled by the host's own compiler.
//
// It has the names and signatures of the C++ classes, in the namespace TevraGrevik instead of
// QuellarSpace: StringHelper, BasicDataDAO with its finders and save, ResultMsg, and DataStore's
// open, close and Transaction. Porting a host from the C++ classes means including this header
// and changing the namespace. Results are those of the C++ classes; std::bad_alloc is thrown
// where they throw it, and the store's failures are returned as ResultMsg values.
//
// Ownership and threads: as the C++ classes. Texts and objects handed out belong to the caller;
// every text the library makes is copied into a std::string and released at once.
//
// Not here: the platform's other classes (DAOFinder, Mapper, RowRecord), and DataStore's
// registerFactory, inexactCells, isServer and shownName.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "tevra_grevik.h"

namespace TevraGrevik {

namespace detail {

// Owns a text of the library for the length of one call.
class Text {
public:
    Text() = default;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text() { grevik_text_free(&text_); }

    grevik_text* out() { return &text_; }
    std::string str() const {
        return text_.data ? std::string(text_.data, text_.size) : std::string();
    }

private:
    grevik_text text_{nullptr, 0};
};

inline void check(int32_t code) {
    if (code != GREVIK_OK) throw std::bad_alloc();
}

// The text that `make` hands out through its out-text, or std::bad_alloc.
template <typename Make>
std::string text(Make make) {
    Text out;
    check(make(out.out()));
    return out.str();
}

}  // namespace detail

class StringHelper {
public:
    static std::string int2String(int value) {
        return detail::text([&](grevik_text* out) { return grevik_int_to_string(value, out); });
    }
    static std::string long2String(long value) {
        return detail::text([&](grevik_text* out) { return grevik_long_to_string(value, out); });
    }
    static std::string doubleTostring(double value) {
        return detail::text([&](grevik_text* out) { return grevik_double_to_string(value, out); });
    }
    static int string2int(std::string text) { return grevik_string_to_int(text.c_str()); }
    static long string2long(std::string text) { return grevik_string_to_long(text.c_str()); }
    static double stringTodouble(std::string text) { return grevik_string_to_double(text.c_str()); }

    static std::string strToUpper(std::string text) { return apply(grevik_str_to_upper, text); }
    static std::string strToLower(std::string text) { return apply(grevik_str_to_lower, text); }
    static std::string strFirstUpper(std::string text) {
        return apply(grevik_str_first_upper, text);
    }
    static std::string strFirstLower(std::string text) {
        return apply(grevik_str_first_lower, text);
    }

    // In place and without allocating, so that they never fail, as the C++ functions.
    static void TrimSpace(std::string& text) { trim(grevik_trim_space, text); }
    static void TrimLeftSpace(std::string& text) { trim(grevik_trim_left_space, text); }
    static void TrimRightSpace(std::string& text) { trim(grevik_trim_right_space, text); }

    static int firstCharIndex(std::string text, char c) {
        return grevik_first_char_index(text.data(), text.size(), c);
    }
    static int lastCharIndex(std::string text, char c) {
        return grevik_last_char_index(text.data(), text.size(), c);
    }
    static bool isSubStr(std::string text, std::string part) {
        return grevik_is_sub_str(text.data(), text.size(), part.data(), part.size()) != 0;
    }
    static bool stringStartWith(std::string text, std::string prefix) {
        return grevik_string_start_with(text.data(), text.size(), prefix.data(), prefix.size()) !=
               0;
    }
    static bool stringEndWith(std::string text, std::string suffix) {
        return grevik_string_end_with(text.data(), text.size(), suffix.data(), suffix.size()) != 0;
    }

    // The text is changed only once the result is complete: on std::bad_alloc it is as it was.
    static void string_replace(std::string& text, const std::string& pattern,
                               const std::string& replacement) {
        std::string result = detail::text([&](grevik_text* out) {
            return grevik_string_replace(text.data(), text.size(), pattern.data(), pattern.size(),
                                         replacement.data(), replacement.size(), out);
        });
        text.swap(result);
    }
    static std::vector<std::string> splitString(std::string text, const char* delimiters) {
        grevik_text_list list{nullptr, 0};
        detail::check(grevik_split_string(text.data(), text.size(), delimiters, &list));
        struct Release {
            grevik_text_list* list;
            ~Release() { grevik_text_list_free(list); }
        } release{&list};
        std::vector<std::string> items;
        items.reserve(list.count);
        for (size_t i = 0; i < list.count; ++i) {
            items.emplace_back(list.items[i].data, list.items[i].size);
        }
        return items;
    }

    static std::string GBKToUTF8(const std::string& gbk) { return apply(grevik_gbk_to_utf8, gbk); }
    // The buffer must have room for the UTF-8 text and its zero, as for the C++ function.
    static void GBKToUTF8(char*& text) { overwrite(grevik_gbk_to_utf8, text); }
    static std::string UTF8ToGBK(const std::string& utf8) {
        return apply(grevik_utf8_to_gbk, utf8);
    }
    static void UTF8ToGBK(char*& text) { overwrite(grevik_utf8_to_gbk, text); }
    static std::string StringToHex(const std::string& data) {
        return apply(grevik_string_to_hex, data);
    }
    static std::string HexToStr(const std::string& hex) { return apply(grevik_hex_to_str, hex); }

    static std::string currTimeStr(int type) {
        return detail::text([&](grevik_text* out) { return grevik_curr_time_str(type, out); });
    }
    static std::string dateTo(int days) {
        return detail::text([&](grevik_text* out) { return grevik_date_to(days, out); });
    }
    static std::string createGUID() { return detail::text(grevik_create_guid); }
    static int pathType(std::string path) { return grevik_path_type(path.data(), path.size()); }

private:
    using TextFunction = int32_t (*)(const char*, size_t, grevik_text*);

    static std::string apply(TextFunction function, const std::string& text) {
        return detail::text(
            [&](grevik_text* out) { return function(text.data(), text.size(), out); });
    }
    static void trim(void (*function)(grevik_text*), std::string& text) {
        grevik_text view{&text[0], text.size()};
        function(&view);
        text.resize(view.size);  // only ever shorter: no allocation
    }
    // The converted text is complete before the caller's buffer is touched.
    static void overwrite(TextFunction function, char* text) {
        if (text == nullptr) return;
        detail::Text out;
        detail::check(function(text, std::strlen(text), out.out()));
        std::memcpy(text, out.out()->data, out.out()->size + 1);
    }
};

struct ResultMsg {
    int32_t code = 0;
    std::string message;
};

namespace detail {

// Runs a store function that takes a message, and returns its code and message.
template <typename Call>
ResultMsg result(Call call) {
    Text message;
    const int32_t code = call(message.out());
    if (code == GREVIK_NO_MEMORY) throw std::bad_alloc();
    return ResultMsg{code, message.str()};
}

}  // namespace detail

class DataStore {
public:
#define GREVIK_HPP_CODE_(name, value, member) member = name,
    enum : int32_t { GREVIK_STORE_CODES(GREVIK_HPP_CODE_) };
#undef GREVIK_HPP_CODE_

    static ResultMsg open(const std::string& path) {
        return detail::result(
            [&](grevik_text* message) { return grevik_store_open(path.c_str(), message); });
    }
    static void close() { grevik_store_close(); }
    static bool isOpen() { return grevik_store_is_open() != 0; }

    // The store-wide write transaction of the calling thread; see platform/DataStore.h.
    class Transaction {
    public:
        Transaction() {
            result_ = detail::result(grevik_transaction_begin);
            open_ = result_.code == 0;
        }
        ~Transaction() { rollback(); }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        bool isOpen() const { return open_; }
        const ResultMsg& result() const { return result_; }
        ResultMsg commit() {
            if (!open_) {
                return ResultMsg{kTransactionMisuse, "no transaction is open"};
            }
            open_ = false;
            return detail::result(grevik_transaction_commit);
        }
        void rollback() {
            if (open_) grevik_transaction_rollback();
            open_ = false;
        }

    private:
        ResultMsg result_;
        bool open_ = false;
    };
};

// The base of data objects, as far as a host of this header meets it: the record's identifier
// and destruction through a base pointer.
class DAO {
public:
    virtual ~DAO() = default;
    virtual ResultMsg save(int flag) = 0;

    int32_t ID = 0;
};

#define GREVIK_REAL_MEMBER_(name) double name = 0.0;
#define GREVIK_INTEGER_MEMBER_(name) int32_t name = 0;
#define GREVIK_TO_C_(name) data.name = name;
#define GREVIK_FROM_C_(name) name = data.name;

// The ship's basic data: the members of the C++ class, each zero in a new object.
class BasicDataDAO : public DAO {
public:
    BasicDataDAO() = default;
    ~BasicDataDAO() override = default;

    static DAO* createObject() { return new BasicDataDAO(); }

    ResultMsg save(int flag) override {
        grevik_basic_data data = toC();
        ResultMsg saved = detail::result(
            [&](grevik_text* message) { return grevik_basic_data_save(&data, flag, message); });
        ID = data.ID;
        return saved;
    }

    static ResultMsg FindByID(int id, BasicDataDAO*& object) {
        return find(object, [&](grevik_basic_data* data, grevik_text* message) {
            return grevik_basic_data_find_by_id(id, data, message);
        });
    }
    static ResultMsg FindAll(BasicDataDAO*& object) {
        return find(object, grevik_basic_data_find_first);
    }

    GREVIK_BASIC_DATA_MEMBERS(GREVIK_REAL_MEMBER_, GREVIK_INTEGER_MEMBER_)

private:
    grevik_basic_data toC() const {
        grevik_basic_data data{};
        data.ID = ID;
        GREVIK_BASIC_DATA_MEMBERS(GREVIK_TO_C_, GREVIK_TO_C_)
        return data;
    }
    void fromC(const grevik_basic_data& data) {
        ID = data.ID;
        GREVIK_BASIC_DATA_MEMBERS(GREVIK_FROM_C_, GREVIK_FROM_C_)
    }

    // A stored record has an ID of at least 1, so an ID still 0 after the call means none.
    template <typename Find>
    static ResultMsg find(BasicDataDAO*& object, Find call) {
        grevik_basic_data data{};
        ResultMsg found =
            detail::result([&](grevik_text* message) { return call(&data, message); });
        if (data.ID != 0) {
            auto* record = new BasicDataDAO();
            record->fromC(data);
            object = record;
        }
        return found;
    }
};

#undef GREVIK_REAL_MEMBER_
#undef GREVIK_INTEGER_MEMBER_
#undef GREVIK_TO_C_
#undef GREVIK_FROM_C_

}  // namespace TevraGrevik
