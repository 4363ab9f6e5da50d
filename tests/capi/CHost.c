/* A C host of the library (C11), through tevra_grevik.h alone. Three modes:
 *
 *   c_host table < TABLE     reads the lines that tests/ResultTable.cpp writes through the C++
 *                            interface, computes each again through the C interface and writes it
 *                            in the same form, so that the two outputs must be equal line by line
 *   c_host calls             the functions the table leaves out; writes the lines of
 *                            grevik_string_to_hex, grevik_create_guid and grevik_path_type between
 *                            a line "before" and a line "after GUID" to standard output
 *   c_host store TARGET      saves, finds and transactions on the store TARGET; leaves one record
 *                            whose LPP is 24.25 and whose BilgeKeel is 5 for the C++ tool to read
 *
 * Failures go to standard error; the exit status is the number of failed checks (at most 100).
 */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tevra_grevik.h"

static int failures = 0;

static void fail(const char* what, const char* detail) {
    fprintf(stderr, "c_host: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    ++failures;
}

#define CHECK(condition) \
    ((condition) ? (void)0 : fail("check failed", #condition " (line " LINE_TEXT(__LINE__) ")"))
#define LINE_TEXT(line) LINE_DIGITS(line)
#define LINE_DIGITS(line) #line

/* Every text of the library ends in an uncounted zero byte. */
static void checkText(const grevik_text* text) {
    if (text->data == NULL) {
        fail("a text without data", NULL);
    } else if (text->data[text->size] != '\0') {
        fail("a text without its zero byte", NULL);
    }
}

/* ---- table mode -------------------------------------------------------------------------- */

static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/* Decodes the table's hex ("-" for no bytes) into `bytes`; returns the count, or -1. */
static long decode(const char* hex, char* bytes, size_t room) {
    size_t n = strlen(hex);
    size_t i;
    bytes[0] = '\0';
    if (strcmp(hex, "-") == 0) return 0;
    if (n % 2 != 0 || n / 2 >= room) return -1;
    for (i = 0; i < n / 2; ++i) {
        int high = hexValue(hex[2 * i]), low = hexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) return -1;
        bytes[i] = (char)(high * 16 + low);
    }
    bytes[n / 2] = '\0';
    return (long)(n / 2);
}

static void printHex(const char* bytes, size_t size) {
    size_t i;
    if (size == 0) fputc('-', stdout);
    for (i = 0; i < size; ++i) printf("%02x", (unsigned)(unsigned char)bytes[i]);
}

/* Prints a text of the library as the table writes it, and releases it. */
static void printText(int32_t code, grevik_text* text, int asHex) {
    if (code != GREVIK_OK) {
        fail("a text function failed", NULL);
        return;
    }
    checkText(text);
    if (asHex) {
        printHex(text->data, text->size);
    } else {
        fwrite(text->data, 1, text->size, stdout);
    }
    grevik_text_free(text);
}

static void printBits(double value) {
    unsigned long long bits;
    memcpy(&bits, &value, sizeof bits);
    printf("%016llx", bits);
}

typedef int32_t (*TextFunction)(const char*, size_t, grevik_text*);
typedef void (*TrimFunction)(grevik_text*);

static const struct {
    const char* name;
    TextFunction function;
} kTextFunctions[] = {
    {"strToUpper", grevik_str_to_upper},       {"strToLower", grevik_str_to_lower},
    {"strFirstUpper", grevik_str_first_upper}, {"strFirstLower", grevik_str_first_lower},
    {"GBKToUTF8", grevik_gbk_to_utf8},         {"UTF8ToGBK", grevik_utf8_to_gbk},
    {"HexToStr", grevik_hex_to_str},
};
/* The table writes the three trims of a text in this order, each under the name "trim". */
static const TrimFunction kTrims[] = {grevik_trim_space, grevik_trim_left_space,
                                      grevik_trim_right_space};

/* The lines that grevik_path_type itself writes, which the table holds too. */
static int isPathTypeLine(const char* line) {
    return strcmp(line, "it's a directory") == 0 || strcmp(line, "it's a file") == 0 ||
           strcmp(line, "not file not directory") == 0 || strcmp(line, "error, doesn't exist") == 0;
}

/* One line of the table: the same name and input, the result through the C interface. Returns 0
 * when the line names nothing this host knows. */
static int recompute(const char* name, const char* inputHex, int* trimIndex) {
    static char input[65536];
    grevik_text out = {NULL, 0};
    const long n = decode(inputHex, input, sizeof input);
    size_t i;
    if (n < 0) return 0;
    if (strcmp(name, "trim") != 0) *trimIndex = 0;
    if (strcmp(name, "pathType") == 0) {
        int kind;
        /* The library writes its line, before the result, through its own C runtime: what this
         * host wrote goes out first. */
        fflush(stdout);
        kind = grevik_path_type(input, (size_t)n);
        printf("%s %s %d\n", name, inputHex, kind);
        return 1;
    }
    printf("%s %s ", name, inputHex);
    for (i = 0; i < sizeof kTextFunctions / sizeof kTextFunctions[0]; ++i) {
        if (strcmp(name, kTextFunctions[i].name) == 0) {
            printText(kTextFunctions[i].function(input, (size_t)n, &out), &out, 1);
            fputc('\n', stdout);
            return 1;
        }
    }
    if (strcmp(name, "doubleTostring") == 0) {
        unsigned long long bits = strtoull(input, NULL, 16);
        double value;
        memcpy(&value, &bits, sizeof value);
        printText(grevik_double_to_string(value, &out), &out, 0);
    } else if (strcmp(name, "stringTodouble") == 0) {
        printBits(grevik_string_to_double(input));
    } else if (strcmp(name, "string2int") == 0) {
        printf("%d", grevik_string_to_int(input));
    } else if (strcmp(name, "string2long") == 0) {
        printf("%ld", grevik_string_to_long(input));
    } else if (strcmp(name, "int2String") == 0) {
        printText(grevik_int_to_string((int)strtol(input, NULL, 10), &out), &out, 0);
    } else if (strcmp(name, "long2String") == 0) {
        printText(grevik_long_to_string(strtol(input, NULL, 10), &out), &out, 0);
    } else if (strcmp(name, "trim") == 0) {
        grevik_text text = {input, (size_t)n};
        kTrims[*trimIndex](&text);
        *trimIndex = (*trimIndex + 1) % 3;
        printHex(text.data, text.size);
    } else if (strcmp(name, "firstCharIndex") == 0) {
        printf("%d", grevik_first_char_index(input, (size_t)n, 'a'));
    } else if (strcmp(name, "lastCharIndex") == 0) {
        printf("%d", grevik_last_char_index(input, (size_t)n, ','));
    } else if (strcmp(name, "isSubStr") == 0) {
        printf("%d", grevik_is_sub_str(input, (size_t)n, "b", 1));
    } else if (strcmp(name, "stringStartWith") == 0) {
        printf("%d", grevik_string_start_with(input, (size_t)n, " ", 1));
    } else if (strcmp(name, "stringEndWith") == 0) {
        printf("%d", grevik_string_end_with(input, (size_t)n, "\n", 1));
    } else if (strcmp(name, "string_replace") == 0) {
        printText(grevik_string_replace(input, (size_t)n, "a", 1, "<a>", 3, &out), &out, 1);
    } else if (strcmp(name, "splitString") == 0) {
        /* The input is the text, '/' and the delimiters, none of which is a '/'; the text may hold
         * zero bytes. */
        char* slash = input + n;
        grevik_text_list items = {NULL, 0};
        while (slash != input && *slash != '/') --slash;
        *slash = '\0';
        if (grevik_split_string(input, (size_t)(slash - input), slash + 1, &items) != GREVIK_OK) {
            fail("grevik_split_string failed", NULL);
        }
        for (i = 0; i < items.count; ++i) {
            checkText(&items.items[i]);
            printHex(items.items[i].data, items.items[i].size);
            fputc('|', stdout);
        }
        grevik_text_list_free(&items);
    } else {
        return 0;
    }
    fputc('\n', stdout);
    return 1;
}

static int tableMode(void) {
    static char line[1 << 17];
    long lines = 0;
    int trimIndex = 0;
    while (fgets(line, sizeof line, stdin) != NULL) {
        char* name = line;
        char* input;
        size_t length = strlen(line);
        if (length == 0 || line[length - 1] != '\n') {
            fail("a table line without its end, or too long", NULL);
            break;
        }
        line[--length] = '\0';
        if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
        ++lines;
        if (isPathTypeLine(line)) continue; /* written again by grevik_path_type */
        input = strchr(name, ' ');
        if (input != NULL) {
            char* result;
            *input++ = '\0';
            result = strchr(input, ' ');
            if (result != NULL) {
                *result = '\0';
                if (recompute(name, input, &trimIndex)) continue;
            }
        }
        fail("a table line this host does not know", name);
    }
    fflush(stdout);
    if (lines < 1000) fail("the table is too short", NULL);
    return failures;
}

/* ---- calls mode -------------------------------------------------------------------------- */

static int isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

static int callsMode(void) {
    grevik_text out = {NULL, 0};
    grevik_text_list items = {NULL, 0};
    char number[32];
    char guid[64] = "";
    size_t i;

    CHECK(grevik_version() >= GREVIK_VERSION);

    /* The platform's long, whatever its width. */
    snprintf(number, sizeof number, "%ld", LONG_MIN);
    CHECK(grevik_long_to_string(LONG_MIN, &out) == GREVIK_OK && strcmp(out.data, number) == 0);
    grevik_text_free(&out);
    CHECK(out.data == NULL && out.size == 0);

    /* Embedded zero bytes count where the C++ function reads the whole text... */
    CHECK(grevik_str_to_upper("a\0b", 3, &out) == GREVIK_OK && out.size == 3 &&
          memcmp(out.data, "A\0B", 4) == 0);
    grevik_text_free(&out);
    /* ...and end the text where it reads only up to the first zero. */
    CHECK(grevik_gbk_to_utf8("\xD6\xD0\0\xCE\xC4", 5, &out) == GREVIK_OK &&
          strcmp(out.data, "\xE4\xB8\xAD") == 0 && out.size == 3);
    grevik_text_free(&out);

    /* Bad arguments give codes, never a crash. */
    out.data = (char*)"stale";
    CHECK(grevik_str_to_upper(NULL, 3, &out) == GREVIK_INVALID_ARGUMENT && out.data == NULL);
    CHECK(grevik_int_to_string(1, NULL) == GREVIK_INVALID_ARGUMENT);
    CHECK(grevik_split_string("a", 1, ",", NULL) == GREVIK_INVALID_ARGUMENT);
    CHECK(grevik_string_to_int(NULL) == 0 && grevik_string_to_double(NULL) == 0.0);
    CHECK(grevik_str_to_lower(NULL, 0, &out) == GREVIK_OK && out.size == 0);
    checkText(&out);
    grevik_text_free(&out);
    grevik_text_free(NULL);

    /* In place, within the buffer's size only: "中文" in GBK needs 7 bytes as UTF-8. */
    {
        char buffer[8] = "\xD6\xD0\xCE\xC4";
        CHECK(grevik_gbk_to_utf8_in_place(buffer, 6) == GREVIK_BUFFER_TOO_SMALL &&
              strcmp(buffer, "\xD6\xD0\xCE\xC4") == 0);
        CHECK(grevik_gbk_to_utf8_in_place(buffer, 7) == GREVIK_OK &&
              strcmp(buffer, "\xE4\xB8\xAD\xE6\x96\x87") == 0);
        CHECK(grevik_utf8_to_gbk_in_place(buffer, sizeof buffer) == GREVIK_OK &&
              strcmp(buffer, "\xD6\xD0\xCE\xC4") == 0);
        CHECK(grevik_gbk_to_utf8_in_place(NULL, 0) == GREVIK_OK);
    }

    /* Trims on the caller's own bytes. */
    {
        char bytes[] = "  ab  ";
        grevik_text text = {bytes, 6};
        grevik_trim_left_space(&text);
        CHECK(text.data == bytes && text.size == 4 && strcmp(bytes, "ab  ") == 0);
        grevik_trim_space(&text);
        CHECK(text.size == 2 && strcmp(bytes, "ab") == 0);
    }

    /* A null set splits at nothing; an empty text has no items. */
    CHECK(grevik_split_string("a,b", 3, NULL, &items) == GREVIK_OK && items.count == 1 &&
          strcmp(items.items[0].data, "a,b") == 0);
    grevik_text_list_free(&items);
    CHECK(grevik_split_string("", 0, ",", &items) == GREVIK_OK && items.count == 0);
    grevik_text_list_free(&items);

    /* The time stamps: one layout against another, so that neither needs a clock of ours; a
     * second try, should midnight fall between the two calls. */
    {
        int same = 0;
        for (i = 0; i < 2 && !same; ++i) {
            grevik_text date = {NULL, 0};
            if (grevik_curr_time_str(3, &out) == GREVIK_OK &&
                grevik_date_to(0, &date) == GREVIK_OK) {
                same = out.size == 8 && strcmp(out.data, date.data) == 0;
            }
            grevik_text_free(&out);
            grevik_text_free(&date);
        }
        CHECK(same);
    }

    /* The three writers, between lines of this host's own. */
    printf("before\n");
    fflush(stdout);
    CHECK(grevik_string_to_hex("Hi\0\xFF", 4, &out) == GREVIK_OK &&
          strcmp(out.data, "486900FF") == 0);
    grevik_text_free(&out);
    CHECK(grevik_create_guid(&out) == GREVIK_OK && out.size == 36 && out.size < sizeof guid);
    if (out.data != NULL && out.size < sizeof guid) memcpy(guid, out.data, out.size + 1);
    for (i = 0; i < out.size; ++i) {
        const int dash = i == 8 || i == 13 || i == 18 || i == 23;
        CHECK(dash ? out.data[i] == '-' : isUpperHex(out.data[i]) || (i > 13 && i < 18));
    }
    grevik_text_free(&out);
    CHECK(grevik_path_type(".", 1) == 0);
    printf("after %s\n", guid);
    fflush(stdout);
    return failures;
}

/* ---- store mode -------------------------------------------------------------------------- */

/* Each member gets a value of its own: reals index + 0.25, integers index * 3 - 7. */
static void fill(grevik_basic_data* data, double shift) {
    size_t i;
    const grevik_column* column;
    for (i = 0; (column = grevik_basic_data_column(i)) != NULL; ++i) {
        char* at = (char*)data + column->offset;
        if (column->type_code == 3) {
            const double value = (double)i + 0.25 + shift;
            memcpy(at, &value, sizeof value);
        } else {
            const int32_t value = (int32_t)i * 3 - 7 + (int32_t)shift;
            memcpy(at, &value, sizeof value);
        }
    }
}

static int sameMembers(const grevik_basic_data* a, const grevik_basic_data* b) {
    size_t i;
    const grevik_column* column;
    for (i = 0; (column = grevik_basic_data_column(i)) != NULL; ++i) {
        const size_t size = column->type_code == 3 ? sizeof(double) : sizeof(int32_t);
        if (memcmp((const char*)a + column->offset, (const char*)b + column->offset, size) != 0) {
            return 0;
        }
    }
    return 1;
}

static int32_t expectCode(int32_t code, int32_t expected, grevik_text* message, const char* what) {
    if (code != expected) {
        char detail[512];
        snprintf(detail, sizeof detail, "code %d, expected %d: %s", (int)code, (int)expected,
                 message && message->data ? message->data : "(no message)");
        fail(what, detail);
    }
    if (message != NULL) grevik_text_free(message);
    return code;
}

static int storeMode(const char* target) {
    grevik_text message = {NULL, 0};
    grevik_basic_data data, found;
    const grevik_column* column;
    int32_t id;
    size_t count = 0;

    /* The column table as the library describes it. */
    CHECK(grevik_basic_data_size() == sizeof(grevik_basic_data));
    while ((column = grevik_basic_data_column(count)) != NULL) ++count;
    CHECK(count == 44);
    column = grevik_basic_data_column(24);
    CHECK(column && strcmp(column->member, "LPP") == 0 && strcmp(column->column, "CLPP_1") == 0 &&
          column->offset == offsetof(grevik_basic_data, LPP) && column->type_code == 3);
    column = grevik_basic_data_column(4);
    CHECK(column && strcmp(column->column, "CBilgeKeel_1") == 0 && column->type_code == 1 &&
          column->offset == offsetof(grevik_basic_data, BilgeKeel));

    /* No store yet. */
    memset(&found, 0, sizeof found);
    expectCode(grevik_basic_data_find_first(&found, &message), GREVIK_NOT_OPEN, &message,
               "find before open");
    expectCode(grevik_basic_data_find_first(NULL, NULL), GREVIK_INVALID_ARGUMENT, NULL,
               "find into nothing");
    if (expectCode(grevik_store_open(target, &message), GREVIK_OK, &message, "open") != 0) {
        return failures;
    }
    CHECK(grevik_store_is_open() == 1);

    /* Nothing stored: the out-record stays as it was. */
    found.LPP = -7.5;
    expectCode(grevik_basic_data_find_first(&found, &message), GREVIK_OK, &message, "find none");
    CHECK(found.ID == 0 && found.LPP == -7.5);

    /* A save writes the ID back; a find gives every member back. */
    memset(&data, 0, sizeof data);
    fill(&data, 0);
    expectCode(grevik_basic_data_save(&data, 0, &message), GREVIK_OK, &message, "save");
    CHECK(data.ID >= 1 && data.LPP == 24.25 && data.BilgeKeel == 5);
    id = data.ID;
    memset(&found, 0, sizeof found);
    expectCode(grevik_basic_data_find_by_id(id, &found, NULL), GREVIK_OK, NULL, "find by id");
    CHECK(found.ID == id && sameMembers(&found, &data));

    /* A new record replaces the stored one. */
    memset(&data, 0, sizeof data);
    fill(&data, 1);
    expectCode(grevik_basic_data_save(&data, 0, NULL), GREVIK_OK, NULL, "second save");
    CHECK(data.ID == id);
    memset(&found, 0, sizeof found);
    found.LPP = -7.5;
    expectCode(grevik_basic_data_find_by_id(id + 1000, &found, NULL), GREVIK_OK, NULL,
               "find a missing id");
    CHECK(found.ID == 0 && found.LPP == -7.5);

    /* Transactions: a rollback keeps nothing, a commit keeps everything. */
    expectCode(grevik_transaction_commit(&message), GREVIK_TRANSACTION_MISUSE, &message,
               "commit without begin");
    expectCode(grevik_transaction_begin(&message), GREVIK_OK, &message, "begin");
    expectCode(grevik_transaction_begin(NULL), GREVIK_TRANSACTION_MISUSE, NULL, "second begin");
    fill(&data, 2);
    expectCode(grevik_basic_data_save(&data, 0, NULL), GREVIK_OK, NULL, "save in a transaction");
    grevik_transaction_rollback();
    expectCode(grevik_basic_data_find_first(&found, NULL), GREVIK_OK, NULL, "find after rollback");
    CHECK(found.ID == id && found.LPP == 25.25);
    expectCode(grevik_transaction_begin(NULL), GREVIK_OK, NULL, "begin again");
    fill(&data, 0);
    expectCode(grevik_basic_data_save(&data, 0, NULL), GREVIK_OK, NULL, "save to commit");
    expectCode(grevik_transaction_commit(&message), GREVIK_OK, &message, "commit");
    memset(&found, 0, sizeof found);
    expectCode(grevik_basic_data_find_first(&found, NULL), GREVIK_OK, NULL, "find after commit");
    CHECK(found.ID == id && sameMembers(&found, &data));

    /* Closed again: the store says so. */
    grevik_store_close();
    CHECK(grevik_store_is_open() == 0);
    expectCode(grevik_basic_data_save(&data, 0, &message), GREVIK_NOT_OPEN, &message,
               "save after close");
    expectCode(grevik_basic_data_save(NULL, 0, &message), GREVIK_INVALID_ARGUMENT, &message,
               "save of nothing");
    return failures;
}

int main(int argc, char** argv) {
    int result;
    if (argc == 2 && strcmp(argv[1], "table") == 0) {
        result = tableMode();
    } else if (argc == 2 && strcmp(argv[1], "calls") == 0) {
        result = callsMode();
    } else if (argc == 3 && strcmp(argv[1], "store") == 0) {
        result = storeMode(argv[2]);
    } else {
        fprintf(stderr, "usage: c_host table|calls|store TARGET\n");
        return 2;
    }
    return result > 100 ? 100 : result;
}
