/*
 * Drives ByteBuffer, and IOBuffer built on it, through fills, reads, compaction, copying and
 * refused lengths. Bytes enter at a write position and leave at a read position, and after a step
 * the tests compare the unread bytes, the two counts and the two pointers. Free space means the
 * room behind the write position, so consumed bytes do not add to it until everything has been
 * read or the space is reclaimed. The IOBuffer test adds the status fields that travel with the
 * bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tagcore/foundation/ByteBuffer.h"
#include "tagcore/foundation/IOBuffer.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Each byte is its index plus one, so after n bytes have been consumed the first unread value is n
// + 1.
const unsigned char kData[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Peeks at the unread bytes without consuming them. The buffer gives a null pointer when nothing
// is unread, which becomes an empty vector here.
Bytes Unread(const ByteBuffer& b) {
    const unsigned char* p = b.GetCopyOutPointer();
    return p ? Bytes(p, p + b.GetBytesAvailable()) : Bytes();
}

// A capacity-8 buffer with 5 bytes written and 2 read: 3 unread (3, 4, 5), 3 free.
ByteBuffer HalfRead() {
    ByteBuffer b(8);
    b.CopyIn(kData, 5);
    unsigned char out[2];
    // The 2 bytes read stay in front of the unread ones, so free space is 8 - 5 = 3 and not 5.
    b.CopyOut(out, 2);
    return b;
}

}  // namespace

// Every length-taking operation has the same bound of 3 on this buffer, and a refusal must come
// before any position moves.
TEST(ByteBuffer, PassingABoundThrowsItsMessageAndChangesNothing) {
    struct Case {
        const char* message;
        std::function<void(ByteBuffer&, unsigned)> op;
        unsigned bound;
    };
    unsigned char sink[16];
    const Case cases[] = {
        {"ByteBuffer::SetBytesCopiedIn(): theLength > GetAvailableFreeSpace()",
         [](ByteBuffer& b, unsigned n) { b.SetBytesCopiedIn(n); }, 3},
        {"ByteBuffer::CopyIn(): theLength > GetAvailableFreeSpace()",
         [](ByteBuffer& b, unsigned n) { b.CopyIn(kData, n); }, 3},
        {"ByteBuffer::SetBytesCopiedOut(): theLength > GetBytesAvailable()",
         [](ByteBuffer& b, unsigned n) { b.SetBytesCopiedOut(n); }, 3},
        {"ByteBuffer::CopyOut(): theLength > GetBytesAvailable()",
         [&sink](ByteBuffer& b, unsigned n) { b.CopyOut(sink, n); }, 3},
        {"ByteBuffer::Skip(): theLength > GetBytesAvailable()", [](ByteBuffer& b, unsigned n) { b.Skip(n); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The first length is one past the bound. The second catches a check that adds before
        // comparing: 5 + 0xFFFFFFFF wraps to 4, which would seem to fit in 8.
        for (unsigned length : {c.bound + 1, 0xFFFFFFFFu}) {
            // A fresh buffer for each length keeps one refusal from influencing the next.
            ByteBuffer b = HalfRead();
            try {
                c.op(b, length);
                ADD_FAILURE() << "no exception for length " << length;
            } catch (const ByteBuffer::ByteBufferException& e) {
                EXPECT_EQ(e.GetMessageA(), c.message);
                EXPECT_EQ(e.GetResultCode(), TCByteBufferError);
                EXPECT_EQ(e.GetSystemErrorCode(), 0);
            }
            EXPECT_EQ(b.GetBytesAvailable(), 3u);
            EXPECT_EQ(b.GetAvailableFreeSpace(), 3u);
            EXPECT_EQ(Unread(b), (Bytes{3, 4, 5}));
        }
        ByteBuffer b = HalfRead();
        EXPECT_NO_THROW(c.op(b, c.bound));  // exactly up to the bound is allowed
    }
}

TEST(ByteBuffer, CapacityIsExactAndAFullBufferHasNoCopyInPointer) {
    ByteBuffer b(5);
    EXPECT_EQ(b.GetAllocatedSize(), 5u);
    EXPECT_EQ(b.GetAvailableFreeSpace(), 5u);
    EXPECT_EQ(b.GetCopyOutPointer(), nullptr);
    // A copy that does not fit is refused whole; the 5 bytes that would fit are not written.
    EXPECT_THROW(b.CopyIn(kData, 6), ByteBuffer::ByteBufferException);
    EXPECT_EQ(b.GetAvailableFreeSpace(), 5u);
    b.CopyIn(kData, 5);
    EXPECT_EQ(b.GetCopyInPointer(), nullptr);
    EXPECT_EQ(b.GetAvailableFreeSpace(), 0u);
    EXPECT_EQ(Unread(b), (Bytes{1, 2, 3, 4, 5}));
    // Length 0 is accepted even with a null source and no room left.
    EXPECT_NO_THROW(b.CopyIn(nullptr, 0));

    ByteBuffer none;
    EXPECT_EQ(none.GetAllocatedSize(), 0u);
    EXPECT_EQ(none.GetCopyInPointer(), nullptr);
    EXPECT_EQ(none.GetCopyOutPointer(), nullptr);
    EXPECT_THROW(none.CopyIn(kData, 1), ByteBuffer::ByteBufferException);
}

TEST(ByteBuffer, ReadingEverythingResetsBothPositions) {
    ByteBuffer b(8);
    // Taken while the buffer is empty, so it marks the front of the storage for the later
    // comparisons.
    unsigned char* start = b.GetCopyInPointer();
    b.CopyIn(kData, 4);
    unsigned char out[4] = {};
    // A zero-length read succeeds and leaves all 4 bytes unread.
    EXPECT_EQ(b.CopyOut(out, 0), 1);
    EXPECT_EQ(b.GetBytesAvailable(), 4u);
    EXPECT_EQ(b.CopyOut(out, 4), 1);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(b.GetCopyOutPointer(), nullptr);
    EXPECT_EQ(b.GetCopyInPointer(), start);
    // Reading the last byte moves both positions to the front, so all 8 bytes are free again
    // rather than the 4 behind the write position.
    EXPECT_EQ(b.GetAvailableFreeSpace(), 8u);

    // Writing in place and consuming through the pointers behaves the same way.
    std::memcpy(b.GetCopyInPointer(), kData, 6);
    // The memcpy alone is invisible to the buffer; this call makes the 6 bytes count as unread.
    b.SetBytesCopiedIn(6);
    EXPECT_EQ(b.Skip(2), 1);
    EXPECT_EQ(b.GetCopyOutPointer(), start + 2);
    // Skip took 2 of the 6, so these 4 are the last ones and trigger the same reset as CopyOut.
    b.SetBytesCopiedOut(4);
    EXPECT_EQ(b.GetCopyInPointer(), start);
    EXPECT_EQ(b.GetBytesAvailable(), 0u);
}

TEST(ByteBuffer, ReclaimSpaceMovesUnreadBytesToTheFront) {
    ByteBuffer b(5);
    unsigned char* start = b.GetCopyInPointer();
    b.CopyIn(kData, 5);
    b.Skip(3);
    // Only 2 bytes are unread, yet there is no room to write, because the write position is at the
    // end of the storage.
    EXPECT_EQ(b.GetCopyInPointer(), nullptr);
    b.ReclaimSpace();
    EXPECT_EQ(b.GetCopyOutPointer(), start);
    EXPECT_EQ(Unread(b), (Bytes{4, 5}));
    EXPECT_EQ(b.GetAvailableFreeSpace(), 3u);

    ByteBuffer full(4);
    full.CopyIn(kData, 4);
    full.ReclaimSpace();  // nothing to reclaim
    EXPECT_EQ(Unread(full), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(full.GetCopyInPointer(), nullptr);

    ByteBuffer b2 = HalfRead();
    // Clear drops the 3 unread bytes and the 2 consumed ones but keeps the allocation.
    b2.Clear();
    EXPECT_EQ(b2.GetBytesAvailable(), 0u);
    EXPECT_EQ(b2.GetAvailableFreeSpace(), 8u);
    EXPECT_EQ(b2.GetAllocatedSize(), 8u);
}

TEST(ByteBuffer, CopiesOwnTheirStorageWithTheSameUnreadBytes) {
    ByteBuffer source(10);
    source.CopyIn(kData, 7);
    source.Skip(3);
    ByteBuffer copy(source);
    // The capacity of 2 is too small for the source, so assignment has to take over the source's
    // capacity of 10 as well.
    ByteBuffer assigned(2);
    assigned = source;
    for (ByteBuffer* b : {&copy, &assigned}) {
        EXPECT_EQ(b->GetAllocatedSize(), 10u);
        EXPECT_EQ(b->GetBytesAvailable(), 4u);
        // Free space is 10 - 7 = 3, so a copy keeps the 3 consumed bytes as a gap and does not
        // compact.
        EXPECT_EQ(b->GetAvailableFreeSpace(), 3u);
        EXPECT_EQ(Unread(*b), (Bytes{4, 5, 6, 7}));
        EXPECT_NE(b->GetCopyOutPointer(), source.GetCopyOutPointer());
        // Equality does not compare content: a copy with the same unread bytes is unequal, while a
        // buffer equals itself.
        EXPECT_FALSE(*b == source);
    }
    EXPECT_TRUE(source == source);
    source.GetCopyOutPointer()[0] = 99;
    EXPECT_EQ(Unread(copy), (Bytes{4, 5, 6, 7}));

    ByteBuffer& self = assigned;
    // An assignment that released its own storage before copying would lose the bytes here.
    assigned = self;
    EXPECT_EQ(Unread(assigned), (Bytes{4, 5, 6, 7}));

    assigned = ByteBuffer();
    EXPECT_EQ(assigned.GetAllocatedSize(), 0u);
    EXPECT_EQ(assigned.GetCopyInPointer(), nullptr);
}

TEST(IOBuffer, ClearAndCopyTreatTheStatusFieldsDifferently) {
    IOBuffer b(16);
    b.CopyIn(kData, 6);
    b.Skip(1);
    b.SetResultCode(TCClosedByPeer);
    b.SetSystemErrorCode(104);
    b.SetWriteRequested(1);
    b.SetRequestSize(4096);

    // Copy construction takes the bytes but starts with default status fields, whereas the
    // assignment below carries all four over.
    const IOBuffer copy(b);
    EXPECT_EQ(copy.GetResultCode(), TCNoError);
    EXPECT_EQ(copy.GetSystemErrorCode(), 0);
    EXPECT_EQ(copy.IsWriteRequest(), 0);
    EXPECT_EQ(copy.GetRequestSize(), 0u);
    EXPECT_EQ(Unread(copy), (Bytes{2, 3, 4, 5, 6}));

    IOBuffer assigned;
    assigned = b;
    EXPECT_EQ(assigned.GetResultCode(), TCClosedByPeer);
    EXPECT_EQ(assigned.GetSystemErrorCode(), 104);
    EXPECT_EQ(assigned.IsWriteRequest(), 1);
    EXPECT_EQ(assigned.GetRequestSize(), 4096u);
    EXPECT_EQ(Unread(assigned), (Bytes{2, 3, 4, 5, 6}));

    ByteBuffer& asBase = b;
    asBase.Clear();  // the buffer's own Clear, also through the base
    EXPECT_EQ(b.GetBytesAvailable(), 0u);
    EXPECT_EQ(b.GetAvailableFreeSpace(), 16u);
    EXPECT_EQ(b.GetResultCode(), TCNoError);
    EXPECT_EQ(b.GetSystemErrorCode(), 0);
    // Clear resets the two error codes but leaves the write flag and the request size, which
    // describe the request and not its outcome.
    EXPECT_EQ(b.IsWriteRequest(), 1);
    EXPECT_EQ(b.GetRequestSize(), 4096u);

    const IOBuffer fresh(8);
    EXPECT_EQ(fresh.GetAllocatedSize(), 8u);
    EXPECT_EQ(fresh.GetResultCode(), TCNoError);
    EXPECT_EQ(fresh.GetRequestSize(), 0u);
}
