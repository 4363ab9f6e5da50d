/* tevra_grevik.h: the C interface of the Tevra_Grevik library.
 *
 * For hosts that cannot use the library's C++ classes: programs built with another compiler or
 * another C++ library (Visual C++, clang with libc++), C programs, and other languages through
 * their foreign-function interfaces (Python's ctypes). The C++ classes need a host built with the
 * same g++ (mingw-w64 g++ on Windows) as the library; this header needs only a C99 compiler.
 * tevra_grevik.hpp puts the C++ classes' names and signatures back on top of it, header-only.
 *
 * Texts. A text is a grevik_text: `size` bytes at `data`, any byte values, and a zero byte after
 * them that is not counted. The library allocates every text it hands out; the caller owns it and
 * releases it with grevik_text_free, never with its own free (the library may use another C
 * runtime and heap). A function that fills an out-text overwrites what the grevik_text held
 * without releasing it, and leaves it {NULL, 0} when it fails. Text arguments are a pointer and a
 * size; where the C++ function reads its argument only up to the first zero byte, so does the C
 * function, within `size`. A null pointer with size 0 is the empty text.
 *
 * Codes. Functions that make a text return 0, or GREVIK_NO_MEMORY when memory ran out, or
 * GREVIK_INVALID_ARGUMENT for a null out-pointer or a null text with a size. The store and record
 * functions return 0 or one of the store's result codes (GREVIK_FAILED to GREVIK_NEEDS_RECOVERY),
 * and GREVIK_NO_MEMORY when memory ran out. No exception ever leaves the library.
 *
 * Threads: as the C++ interface. Every function may be called from any thread; the store
 * serialises its operations. A transaction belongs to the thread that began it, which ends it
 * (commit or rollback); one that a thread leaves open is rolled back when the thread ends.
 *
 * Standard output: grevik_string_to_hex, grevik_create_guid and grevik_path_type write one line
 * each to standard output, as the C++ functions do: to the `stdout` of the library's own C runtime
 * (glibc's on Linux, msvcrt.dll's for the mingw-w64 DLL on Windows), flushed after each such line,
 * so that it reaches the process's standard output handle (file descriptor 1) at once. A host on
 * another C runtime (a Visual C++ program, with ucrtbase.dll) shares that handle but not the
 * buffer: to keep its lines and the library's in order, it flushes its own stdout before such a
 * call. grevik_create_guid writes "create guid error" to standard error when it fails.
 */
#ifndef TEVRA_GREVIK_H
#define TEVRA_GREVIK_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(TEVRA_GREVIK_BUILD)
#define GREVIK_C_API __declspec(dllexport)
#else
#define GREVIK_C_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define GREVIK_C_API __attribute__((visibility("default")))
#else
#define GREVIK_C_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this header, major * 10000 + minor * 100 + patch. A host refuses a library
 * older than the header it was built with: if (grevik_version() < GREVIK_VERSION) ... */
#define GREVIK_VERSION 10000
GREVIK_C_API int32_t grevik_version(void);

/* ---- Codes ---------------------------------------------------------------------------------- */

#define GREVIK_OK 0
/* The store's result codes: X(name here, value, name in DataStore), with the meanings that
 * platform/DataStore.h gives them. */
#define GREVIK_STORE_CODES(X)                            \
    X(GREVIK_FAILED, 1, kFailed)                         \
    X(GREVIK_NOT_OPEN, 2, kNotOpen)                      \
    X(GREVIK_TABLE_REFUSED, 3, kTableRefused)            \
    X(GREVIK_RECORD_REFUSED, 4, kRecordRefused)          \
    X(GREVIK_BUSY, 5, kBusy)                             \
    X(GREVIK_READ_ONLY, 6, kReadOnly)                    \
    X(GREVIK_CANNOT_OPEN, 7, kCannotOpen)                \
    X(GREVIK_CONNECTION_LOST, 8, kConnectionLost)        \
    X(GREVIK_ROLLED_BACK, 9, kRolledBack)                \
    X(GREVIK_UNKNOWN_CLASS, 10, kUnknownClass)           \
    X(GREVIK_TRANSACTION_MISUSE, 11, kTransactionMisuse) \
    X(GREVIK_NEEDS_RECOVERY, 776, kNeedsRecovery)
#define GREVIK_STORE_CODE_(name, value, member) name = value,
enum grevik_store_code { GREVIK_STORE_CODES(GREVIK_STORE_CODE_) };
#undef GREVIK_STORE_CODE_
/* This interface's own: memory ran out (where the C++ function raises std::bad_alloc); an
 * argument that names no memory; a buffer too small for an in-place result. */
#define GREVIK_NO_MEMORY (-1)
#define GREVIK_INVALID_ARGUMENT (-2)
#define GREVIK_BUFFER_TOO_SMALL (-3)

/* ---- Texts ---------------------------------------------------------------------------------- */

typedef struct grevik_text {
    char* data;
    size_t size;
} grevik_text;

/* Releases a text of the library and sets it to {NULL, 0}; a null text or one holding NULL is
 * left alone. */
GREVIK_C_API void grevik_text_free(grevik_text* text);

/* The items of grevik_split_string: `count` texts at `items`, released together. */
typedef struct grevik_text_list {
    grevik_text* items;
    size_t count;
} grevik_text_list;

GREVIK_C_API void grevik_text_list_free(grevik_text_list* list);

/* ---- Numbers and their decimal texts (StringHelper's number conversions) -------------------- */

GREVIK_C_API int32_t grevik_int_to_string(int value, grevik_text* out);
/* `long` is the platform's: 32 bits on Windows, 64 on Linux, as in the C++ interface. */
GREVIK_C_API int32_t grevik_long_to_string(long value, grevik_text* out);
GREVIK_C_API int32_t grevik_double_to_string(double value, grevik_text* out);
/* The parsers read a zero-terminated text; a null pointer reads as the empty text, 0. */
GREVIK_C_API int grevik_string_to_int(const char* text);
GREVIK_C_API long grevik_string_to_long(const char* text);
GREVIK_C_API double grevik_string_to_double(const char* text);

/* ---- Case, trimming, searching, replacing and splitting ------------------------------------- */

GREVIK_C_API int32_t grevik_str_to_upper(const char* text, size_t size, grevik_text* out);
GREVIK_C_API int32_t grevik_str_to_lower(const char* text, size_t size, grevik_text* out);
GREVIK_C_API int32_t grevik_str_first_upper(const char* text, size_t size, grevik_text* out);
GREVIK_C_API int32_t grevik_str_first_lower(const char* text, size_t size, grevik_text* out);

/* Trim the caller's text in place, as the C++ functions do: the kept bytes move to the start of
 * `text->data`, `text->size` becomes their count, and a zero byte follows them when the text got
 * shorter. Works on any writable bytes, a text of the library or the caller's own; never fails. */
GREVIK_C_API void grevik_trim_space(grevik_text* text);
GREVIK_C_API void grevik_trim_left_space(grevik_text* text);
GREVIK_C_API void grevik_trim_right_space(grevik_text* text);

/* Position of the first or last byte `c`, or -1 (also for a position beyond INT_MAX). */
GREVIK_C_API int grevik_first_char_index(const char* text, size_t size, char c);
GREVIK_C_API int grevik_last_char_index(const char* text, size_t size, char c);
/* 1 or 0; the empty part, prefix or suffix is in every text. */
GREVIK_C_API int grevik_is_sub_str(const char* text, size_t size, const char* part,
                                   size_t part_size);
GREVIK_C_API int grevik_string_start_with(const char* text, size_t size, const char* prefix,
                                          size_t prefix_size);
GREVIK_C_API int grevik_string_end_with(const char* text, size_t size, const char* suffix,
                                        size_t suffix_size);

/* The text with every occurrence of the pattern replaced, as a new text (the C++ function changes
 * its argument in place). */
GREVIK_C_API int32_t grevik_string_replace(const char* text, size_t size, const char* pattern,
                                           size_t pattern_size, const char* replacement,
                                           size_t replacement_size, grevik_text* out);
/* The non-empty items of the text (up to its first zero byte) between bytes of the zero-terminated
 * set `delimiters`; a null set splits at nothing. On failure `out` is {NULL, 0}. */
GREVIK_C_API int32_t grevik_split_string(const char* text, size_t size, const char* delimiters,
                                         grevik_text_list* out);

/* ---- GBK and UTF-8, hex --------------------------------------------------------------------- */

/* Each reads its text up to the first zero byte and never fails to convert: what it cannot
 * convert becomes "?" (see StringHelper.h). */
GREVIK_C_API int32_t grevik_gbk_to_utf8(const char* text, size_t size, grevik_text* out);
GREVIK_C_API int32_t grevik_utf8_to_gbk(const char* text, size_t size, grevik_text* out);
/* Rewrite the zero-terminated text in `buffer`, which holds `capacity` bytes, as the C++ in-place
 * forms do: the converted bytes and one zero over its start. When they do not fit in `capacity`,
 * the buffer is left as it was and the result is GREVIK_BUFFER_TOO_SMALL. UTF-8 may need three
 * bytes for every byte of GBK; GBK is never longer than its UTF-8. A null buffer is left alone. */
GREVIK_C_API int32_t grevik_gbk_to_utf8_in_place(char* buffer, size_t capacity);
GREVIK_C_API int32_t grevik_utf8_to_gbk_in_place(char* buffer, size_t capacity);

/* Every byte as two uppercase hex digits; also writes them as a line to standard output. */
GREVIK_C_API int32_t grevik_string_to_hex(const char* data, size_t size, grevik_text* out);
GREVIK_C_API int32_t grevik_hex_to_str(const char* hex, size_t size, grevik_text* out);

/* ---- Time stamps, dates, identifiers and path types ----------------------------------------- */

GREVIK_C_API int32_t grevik_curr_time_str(int type, grevik_text* out);
GREVIK_C_API int32_t grevik_date_to(int days, grevik_text* out);
/* Writes "guid: " and the identifier as a line to standard output; "error" when none is made. */
GREVIK_C_API int32_t grevik_create_guid(grevik_text* out);
/* 0 directory, 1 regular file, -1 neither, -2 status unreadable; writes one line to standard
 * output. The path is read up to its first zero byte. */
GREVIK_C_API int grevik_path_type(const char* path, size_t size);

/* ---- The store -------------------------------------------------------------------------------
 * `message`, where a function takes one and it is not null, receives the store's message (a new
 * text to release), or {NULL, 0} when there was no memory for it. */

/* Opens the store named by the zero-terminated `target` (an SQLite file, ":memory:", or a
 * PostgreSQL connection string), closing any store open before. */
GREVIK_C_API int32_t grevik_store_open(const char* target, grevik_text* message);
GREVIK_C_API void grevik_store_close(void);
/* 1 when a store is open, else 0. */
GREVIK_C_API int grevik_store_is_open(void);

/* A store-wide write transaction on the calling thread, as DataStore::Transaction: begin takes
 * the database's write lock (GREVIK_BUSY after the busy timeout), the data operations of this
 * thread join it, and commit makes them permanent or, when one failed, none of them. A second
 * begin on the thread, or a commit without a begin, gives GREVIK_TRANSACTION_MISUSE. */
GREVIK_C_API int32_t grevik_transaction_begin(grevik_text* message);
GREVIK_C_API int32_t grevik_transaction_commit(grevik_text* message);
/* Rolls back the thread's transaction, if it has one. */
GREVIK_C_API void grevik_transaction_rollback(void);

/* ---- The basic-data record -------------------------------------------------------------------
 * The members of BasicDataDAO, in the order of its column table, with their C types. The list
 * declares grevik_basic_data below; a host may expand it too, with two macros that take a name. */
#define GREVIK_BASIC_DATA_MEMBERS(REAL, INTEGER) \
    REAL(AWL)                                    \
    REAL(Adk)                                    \
    REAL(B1)                                     \
    REAL(BallastDraught)                         \
    INTEGER(BilgeKeel)                           \
    REAL(BlockCoefficient)                       \
    REAL(BlockCoefficient_Tbal)                  \
    INTEGER(Calflag)                             \
    REAL(D1Distance)                             \
    REAL(DeepestEquilibriumWaterline)            \
    REAL(DesignDraught)                          \
    REAL(DesignDraughtDeadweight)                \
    REAL(DesignDraughtDisplace)                  \
    REAL(DesignSpeed)                            \
    REAL(EmeBallDraught)                         \
    REAL(FPLLtoFPDistance)                       \
    REAL(FPMinDraught)                           \
    REAL(FPSlamDraughtEmpty)                     \
    REAL(FPSlamDraughtFull)                      \
    INTEGER(FreeboardType)                       \
    REAL(Freeboardlength)                        \
    REAL(FullLoadDraught)                        \
    REAL(HeavyBallastDraught)                    \
    REAL(Keelthick)                              \
    REAL(LPP)                                    \
    REAL(LWL)                                    \
    REAL(LengthOverall)                          \
    REAL(LightShipWeight)                        \
    INTEGER(MainOperateArea)                     \
    INTEGER(MaxAngleMorethan40)                  \
    REAL(MinimumDraughtAP)                       \
    REAL(MinimumDraughtFP)                       \
    REAL(MldDsipAtSD)                            \
    REAL(MouldedBreadth)                         \
    REAL(MouldedDepth)                           \
    REAL(OuterPlaThick)                          \
    INTEGER(RudderStockFlag)                     \
    REAL(RuleLength)                             \
    REAL(ScantlingDraught)                       \
    REAL(SummerDeadweight)                       \
    REAL(SummerLoadLDraught)                     \
    REAL(WaterlineCoefficient_Tbal)              \
    REAL(WaterlineCoefficient_Tsc)               \
    REAL(Zf)

#define GREVIK_REAL_MEMBER_(name) double name;
#define GREVIK_INTEGER_MEMBER_(name) int32_t name;
/* The record: `ID` (0: not stored yet), then the 44 members. A zeroed struct is a new record. */
typedef struct grevik_basic_data {
    int32_t ID;
    GREVIK_BASIC_DATA_MEMBERS(GREVIK_REAL_MEMBER_, GREVIK_INTEGER_MEMBER_)
} grevik_basic_data;
#undef GREVIK_REAL_MEMBER_
#undef GREVIK_INTEGER_MEMBER_

/* One member as the column table describes it, for hosts that build the struct at run time (a
 * Python ctypes Structure): its name, its column, its type code (1 int32_t, 3 double) and its
 * offset in grevik_basic_data. Static data of the library, never released. */
typedef struct grevik_column {
    const char* member;
    const char* column;
    int32_t type_code;
    size_t offset;
} grevik_column;

/* The member at `index` (0 to 43) in column-table order, or NULL past the last. */
GREVIK_C_API const grevik_column* grevik_basic_data_column(size_t index);
/* sizeof(grevik_basic_data) as the library was built, for hosts that lay the struct out
 * themselves. */
GREVIK_C_API size_t grevik_basic_data_size(void);

/* The finders fill `*out` with the stored record and leave it as it was when none is stored: set
 * out->ID to 0 before the call and test it afterwards (a stored record's ID is at least 1). */
GREVIK_C_API int32_t grevik_basic_data_find_by_id(int32_t id, grevik_basic_data* out,
                                                  grevik_text* message);
/* The stored record, the first in the store's order. */
GREVIK_C_API int32_t grevik_basic_data_find_first(grevik_basic_data* out, grevik_text* message);
/* Stores `*data` as the one basic-data record, taking over the ID of the record stored before,
 * and writes the record's ID into data->ID. `flag` is passed on as BasicDataDAO::save takes it. */
GREVIK_C_API int32_t grevik_basic_data_save(grevik_basic_data* data, int32_t flag,
                                            grevik_text* message);

#ifdef __cplusplus
}
#endif

#endif /* TEVRA_GREVIK_H */
