#ifndef QN_PLATFORM_DISC_ISOCONTENTSTREAM_H
#define QN_PLATFORM_DISC_ISOCONTENTSTREAM_H

/* A file's content for the ISO image writer, read through callbacks: the image library's stream interface
   can only be implemented in C. */

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct iso_stream;

struct DiscContentSource {
    void* context;
    off_t size;                    /* the bytes the image holds for this file */
    unsigned long long identity;   /* unique among the sources of one image */
    int (*open)(void* context);    /* 1 on success, a negative value on failure */
    long long (*read)(void* context, void* buffer, size_t count); /* bytes read, 0 at the end, < 0 on failure */
    void (*close)(void* context);
    void (*release)(void* context); /* called once, when the image lets the stream go */
};

/* Makes a stream over the source (its context then belongs to the stream); 1 on success, < 0 on failure,
   when the source's release has been called already. */
int DiscContentStreamNew(const struct DiscContentSource* source, struct iso_stream** stream);

/* The image as the library hands it out (its struct is hidden from C++): its size in bytes, the next
   bytes of it (count read, 0 at the end, < 0 on failure), and its release, cancelling the writing first when
   asked. */
struct burn_source;
long long DiscImageSourceSize(struct burn_source* source);
int DiscImageSourceRead(struct burn_source* source, unsigned char* buffer, int size);
void DiscImageSourceFree(struct burn_source* source, int cancel);

#ifdef __cplusplus
}
#endif

#endif
