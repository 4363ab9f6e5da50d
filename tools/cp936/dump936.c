/* Reads the code page 936 converters of the Windows API and prints what they give.
 *
 *   dump936.exe table    every single byte, every lead/trail pair and every UTF-16 unit
 *   dump936.exe probe    reads hex lines from stdin and prints, per line, the UTF-16 units that
 *                        MultiByteToWideChar gives for CP_UTF8 and for 936 on the zero-terminated
 *                        text (length -1, so the count includes what became of the zero), and the
 * bytes of the full GBK->UTF-8 and UTF-8->GBK conversions done the library's way
 *
 * Built with mingw-w64 and run under Wine by gen.sh; never part of the library's build. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static void put_units(const WCHAR* w, int n) {
    printf(" %d", n);
    for (int i = 0; i < n; ++i) printf(" %04X", (unsigned)w[i]);
}

static void put_bytes(const char* b, int n) {
    printf(" %d", n);
    for (int i = 0; i < n; ++i) printf(" %02X", (unsigned char)b[i]);
}

static void table(void) {
    CPINFOEXW info;
    if (!GetCPInfoExW(936, 0, &info)) {
        fprintf(stderr, "GetCPInfoExW failed\n");
        exit(1);
    }
    printf("I %u %02X%02X %04X", info.MaxCharSize, (unsigned char)info.DefaultChar[0],
           (unsigned char)info.DefaultChar[1], (unsigned)info.UnicodeDefaultChar);
    for (int i = 0; i < MAX_LEADBYTES && info.LeadByte[i]; i += 2)
        printf(" %02X-%02X", info.LeadByte[i], info.LeadByte[i + 1]);
    printf("\n");

    WCHAR w[8];
    char b[8];
    for (int c = 0; c < 256; ++c) {
        b[0] = (char)c;
        int n = MultiByteToWideChar(936, 0, b, 1, w, 8);
        printf("S %02X", c);
        put_units(w, n);
        printf("\n");
    }
    for (int l = 0x81; l <= 0xFE; ++l)
        for (int t = 0; t < 256; ++t) {
            b[0] = (char)l;
            b[1] = (char)t;
            int n = MultiByteToWideChar(936, 0, b, 2, w, 8);
            printf("P %02X%02X", l, t);
            put_units(w, n);
            printf("\n");
        }
    for (int u = 0; u < 0x10000; ++u) {
        w[0] = (WCHAR)u;
        int n = WideCharToMultiByte(936, 0, w, 1, b, 8, NULL, NULL);
        printf("W %04X", u);
        put_bytes(b, n);
        printf("\n");
    }
}

/* The library's two-step conversion: zero-terminated source, sizing call, zero-filled buffers
 * one unit larger, text up to the first zero. */
static char* convert(UINT from, UINT to, const char* src) {
    int wn = MultiByteToWideChar(from, 0, src, -1, NULL, 0);
    WCHAR* w = calloc((size_t)wn + 1, sizeof(WCHAR));
    MultiByteToWideChar(from, 0, src, -1, w, wn);
    int bn = WideCharToMultiByte(to, 0, w, -1, NULL, 0, NULL, NULL);
    char* out = calloc((size_t)bn + 1, 1);
    WideCharToMultiByte(to, 0, w, -1, out, bn, NULL, NULL);
    free(w);
    return out;
}

static void probe(void) {
    static char line[1 << 16];
    static char src[1 << 15];
    static WCHAR w[1 << 16];
    while (fgets(line, sizeof line, stdin)) {
        int n = 0;
        for (char* p = line; p[0] && p[1] && p[0] != '\n'; p += 2) {
            unsigned v;
            sscanf(p, "%2x", &v);
            src[n++] = (char)v;
        }
        src[n] = 0;
        printf("%.*s", n * 2, line);
        int k = MultiByteToWideChar(CP_UTF8, 0, src, -1, w, 1 << 16);
        printf(" |");
        put_units(w, k);
        k = MultiByteToWideChar(936, 0, src, -1, w, 1 << 16);
        printf(" |");
        put_units(w, k);
        char* g2u = convert(936, CP_UTF8, src);
        char* u2g = convert(CP_UTF8, 936, src);
        printf(" |");
        put_bytes(g2u, (int)strlen(g2u));
        printf(" |");
        put_bytes(u2g, (int)strlen(u2g));
        printf("\n");
        free(g2u);
        free(u2g);
    }
}

int main(int argc, char** argv) {
    if (argc == 2 && !strcmp(argv[1], "table"))
        table();
    else if (argc == 2 && !strcmp(argv[1], "probe"))
        probe();
    else {
        fprintf(stderr, "usage: dump936 table|probe\n");
        return 2;
    }
    return 0;
}
