/*
 * Lets libisofs read a file's content through a set of callbacks, and gives C++ callers access to
 * the finished image source, whose struct they cannot see. A new stream holds its own copy of the
 * callbacks, and the library reaches them through the class table. The library opens, reads and
 * closes the stream while it writes the image, and frees it when the last reference goes.
 */
#include "platform/disc/IsoContentStream.h"

#include <stdint.h>
#include <stdlib.h>

/* The library's own description of the image source, as no burning library is used here. */
#define LIBISOFS_WITHOUT_LIBBURN 1
#include <libisofs/libisofs.h>

/* Stands apart from the identities of the library's own streams. */
#define DISC_CONTENT_FS_ID 0x5153u

static struct DiscContentSource* SourceOf(IsoStream* stream) { return (struct DiscContentSource*)stream->data; }

static int ContentOpen(IsoStream* stream) {
    struct DiscContentSource* source = SourceOf(stream);
    return source->open(source->context) < 0 ? (int)ISO_FILE_ERROR : 1;
}

static int ContentClose(IsoStream* stream) {
    struct DiscContentSource* source = SourceOf(stream);
    source->close(source->context);
    return 1;
}

static off_t ContentSize(IsoStream* stream) { return SourceOf(stream)->size; }

/* The callback may deliver less than was asked, so it is called until the buffer is full or the
   content ends: 2048 bytes may arrive as 1500 and then 548. An error discards what this call had
   already gathered. */
static int ContentRead(IsoStream* stream, void* buffer, size_t count) {
    struct DiscContentSource* source = SourceOf(stream);
    size_t done = 0;
    while (done < count) {
        long long got = source->read(source->context, (char*)buffer + done, count - done);
        if (got < 0)
            return (int)ISO_FILE_READ_ERROR;
        if (got == 0)
            break;
        done += (size_t)got;
    }
    return (int)done;
}

/* Tells the library that the content can be opened and read again from the start, so the open
   callback has to begin anew each time. */
static int ContentRepeatable(IsoStream* stream) {
    (void)stream;
    return 1;
}

/* The library takes streams with equal identities for the same content, so the source's number
   must differ for each file of an image. */
static void ContentIdentity(IsoStream* stream, unsigned int* fs_id, dev_t* dev_id, ino_t* ino_id) {
    *fs_id = DISC_CONTENT_FS_ID;
    *dev_id = 0;
    *ino_id = (ino_t)SourceOf(stream)->identity;
}

/* Releases the context and the copied callbacks only; the stream struct itself is freed by the
   library after this returns. */
static void ContentFree(IsoStream* stream) {
    struct DiscContentSource* source = SourceOf(stream);
    source->release(source->context);
    free(source);
}

/* The size stays the one given when the stream was made, even if the file has changed since. */
static int ContentUpdateSize(IsoStream* stream) {
    (void)stream;
    return 1;
}

static IsoStreamIface gContentClass = {
    1, {'u', 's', 'e', 'r'}, ContentOpen, ContentClose, ContentSize, ContentRead, ContentRepeatable,
    ContentIdentity, ContentFree, ContentUpdateSize, NULL, NULL, NULL};

/* Copies the source, so the caller's struct may be a local variable. The context is taken over
   even on failure, when it is released here, so the caller must not free it again. The new stream
   starts with one reference, which is the caller's. */
int DiscContentStreamNew(const struct DiscContentSource* source, struct iso_stream** stream) {
    struct DiscContentSource* copy = malloc(sizeof *copy);
    IsoStream* made = malloc(sizeof *made);
    if (!copy || !made) {
        free(copy);
        free(made);
        source->release(source->context);
        return (int)ISO_OUT_OF_MEM;
    }
    *copy = *source;
    made->class = &gContentClass;
    made->refcount = 1;
    made->data = copy;
    *stream = made;
    return 1;
}

long long DiscImageSourceSize(struct burn_source* source) { return (long long)source->get_size(source); }

int DiscImageSourceRead(struct burn_source* source, unsigned char* buffer, int size) {
    /* A source without read offers read_xt in its place, as libburn's interface lays down. */
    return source->read ? source->read(source, buffer, size) : source->read_xt(source, buffer, size);
}

void DiscImageSourceFree(struct burn_source* source, int cancel) {
    if (!source)
        return;
    /* The cancel member counts only when read is null and the version is at least 1. It has to
       come before free_data, as it needs the source's data to stop the writing. */
    if (cancel && source->read == NULL && source->version >= 1 && source->cancel)
        source->cancel(source);
    if (source->free_data)
        source->free_data(source);
    free(source);
}
