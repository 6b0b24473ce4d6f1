/* See iconv.h. Every character goes through a Unicode code point, one at a time, so a call can
 * stop anywhere and be resumed, as iconv(3) allows. */
#define TALVO_ICONV_BUILD
#include "iconv.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

enum encoding { ENC_UTF8, ENC_LATIN1, ENC_CP1252, ENC_ASCII };

/* No position or shift state is kept here, so where a resumed call goes on depends wholly on the
   caller's pointers. */
struct converter {
    enum encoding from, to;
};

/* windows-1252 differs from Latin-1 only in 0x80-0x9F; 0 marks the five unassigned bytes. */
static const unsigned short cp1252_high[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

/* Compares names without regard to case, hyphens or underscores, so "iso-8859-1" and "ISO_8859_1"
   both become "ISO88591". Returns 0 and leaves *out untouched for a name outside the lists. */
static int parse_encoding(const char *name, enum encoding *out)
{
    char clean[32];
    size_t n = 0;
    for (const char *p = name; *p && n + 1 < sizeof clean; ++p) {
        if (*p == '/') break; /* "//TRANSLIT", "//IGNORE" */
        if (*p == '-' || *p == '_') continue;
        clean[n++] = (char)toupper((unsigned char)*p);
    }
    clean[n] = '\0';
    if (!strcmp(clean, "UTF8")) *out = ENC_UTF8;
    else if (!strcmp(clean, "ISO88591") || !strcmp(clean, "LATIN1") || !strcmp(clean, "88591") ||
             !strcmp(clean, "L1") || !strcmp(clean, "ISO8859"))
        *out = ENC_LATIN1;
    else if (!strcmp(clean, "CP1252") || !strcmp(clean, "WINDOWS1252") || !strcmp(clean, "1252"))
        *out = ENC_CP1252;
    else if (!strcmp(clean, "ASCII") || !strcmp(clean, "USASCII") || !strcmp(clean, "ANSIX3.41968"))
        *out = ENC_ASCII;
    else return 0;
    return 1;
}

iconv_t iconv_open(const char *tocode, const char *fromcode)
{
    struct converter *c = malloc(sizeof *c);
    /* Parsing is skipped when malloc gave null, and free accepts null, so one branch serves all
       three failures. */
    if (!c || !parse_encoding(fromcode, &c->from) || !parse_encoding(tocode, &c->to)) {
        free(c);
        errno = EINVAL;
        return (iconv_t)-1;
    }
    return c;
}

int iconv_close(iconv_t cd)
{
    free(cd);
    return 0;
}

/* Reads one character: its length in bytes, 0 if the input ends inside it, -1 if invalid. */
static int decode(enum encoding enc, const unsigned char *s, size_t left, unsigned long *cp)
{
    /* The single-byte encodings read s[0] alone, so at least one byte must be left; the loop in
       iconv sees to that. */
    if (enc != ENC_UTF8) {
        unsigned char b = s[0];
        if (enc == ENC_ASCII && b >= 0x80) return -1;
        if (enc == ENC_CP1252 && b >= 0x80 && b < 0xA0) {
            if (!cp1252_high[b - 0x80]) return -1;
            *cp = cp1252_high[b - 0x80];
        } else {
            *cp = b;
        }
        return 1;
    }
    unsigned char b = s[0];
    int len;
    unsigned long v, min;
    if (b < 0x80) { *cp = b; return 1; }
    /* Lead bytes 0xC0, 0xC1 and those above 0xF4 are refused, since they could only start overlong
       forms or values above 0x10FFFF. min is the smallest value that needs the length. */
    if (b >= 0xC2 && b <= 0xDF) { len = 2; v = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { len = 3; v = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { len = 4; v = b & 0x07; min = 0x10000; }
    else return -1;
    for (int i = 1; i < len; ++i) {
        /* Bytes that are present get checked before the end of input is reported: E2 41 is invalid
           at once, while E2 82 is merely incomplete. */
        if ((size_t)i >= left) return 0;
        if ((s[i] & 0xC0) != 0x80) return -1;
        v = (v << 6) | (s[i] & 0x3F);
    }
    /* E0 80 80 gives v = 0, below its min of 0x800, and is rejected as overlong; surrogate values
       are no characters either. */
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return -1;
    *cp = v;
    return len;
}

/* Writes one character: its length in bytes, 0 if it does not fit, -1 if the target lacks it. */
static int encode(enum encoding enc, unsigned long cp, unsigned char *d, size_t room)
{
    if (enc == ENC_UTF8) {
        int len = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if ((size_t)len > room) return 0;
        if (len == 1) { d[0] = (unsigned char)cp; return 1; }
        /* Fills from the last byte back, six bits at a time: 0x20AC gives AC, then 82, and the 2
           left over joins 0xE0 to make E2. */
        for (int i = len - 1; i > 0; --i) { d[i] = (unsigned char)(0x80 | (cp & 0x3F)); cp >>= 6; }
        d[0] = (unsigned char)((len == 2 ? 0xC0 : len == 3 ? 0xE0 : 0xF0) | cp);
        return len;
    }
    unsigned char b;
    if (cp < 0x80) b = (unsigned char)cp;
    else if (enc == ENC_ASCII) return -1;
    else if (cp < 0x100 && (enc == ENC_LATIN1 || cp >= 0xA0)) b = (unsigned char)cp;
    else if (enc == ENC_CP1252) {
        int i;
        /* The position gives the byte: 0x20AC is entry 0, so byte 0x80. The zero entries cannot
           match, because cp is at least 0x80 here. */
        for (i = 0; i < 32 && cp1252_high[i] != cp; ++i) {}
        if (i == 32) return -1;
        b = (unsigned char)(0x80 + i);
    } else return -1;
    if (room < 1) return 0;
    d[0] = b;
    return 1;
}

/* Pointers and counts move only after a character has been both read and written, so on an error
   *inbuf points at the character that stopped the call. After E2BIG the caller can go on with more
   room; after EINVAL it must bring the rest of the character. */
size_t iconv(iconv_t cd, const char **inbuf, size_t *inbytesleft, char **outbuf,
             size_t *outbytesleft)
{
    struct converter *c = cd;
    if (!inbuf || !*inbuf) return 0; /* no shift state to reset */
    while (*inbytesleft > 0) {
        unsigned long cp = 0;
        int in = decode(c->from, (const unsigned char *)*inbuf, *inbytesleft, &cp);
        if (in < 0) { errno = EILSEQ; return (size_t)-1; }
        if (in == 0) { errno = EINVAL; return (size_t)-1; }
        int out = encode(c->to, cp, (unsigned char *)*outbuf, *outbytesleft);
        if (out < 0) { errno = EILSEQ; return (size_t)-1; }
        if (out == 0) { errno = E2BIG; return (size_t)-1; }
        *inbuf += in;
        *inbytesleft -= (size_t)in;
        *outbuf += out;
        *outbytesleft -= (size_t)out;
    }
    return 0;
}
