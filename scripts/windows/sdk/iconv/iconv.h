/* A small iconv for the Windows build of libofx, which has no system iconv there. It converts
 * between the encodings OFX files declare: UTF-8, ISO-8859-1 (Latin-1), windows-1252 and
 * US-ASCII, with the usual iconv(3) contract (E2BIG, EILSEQ, EINVAL, resumable calls). */
#ifndef TALVO_MINI_ICONV_H
#define TALVO_MINI_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(TALVO_ICONV_BUILD)
#define TALVO_ICONV_API __declspec(dllexport)
#elif defined(_WIN32)
#define TALVO_ICONV_API __declspec(dllimport)
#else
#define TALVO_ICONV_API
#endif

typedef void *iconv_t;

TALVO_ICONV_API iconv_t iconv_open(const char *tocode, const char *fromcode);
TALVO_ICONV_API size_t iconv(iconv_t cd, const char **inbuf, size_t *inbytesleft, char **outbuf,
                             size_t *outbytesleft);
TALVO_ICONV_API int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
