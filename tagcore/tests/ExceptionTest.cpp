/*
 * Checks the exception classes: the texts their constructors build, the way nested exceptions are
 * printed, and who owns them. SetException stores a clone, so every exception has a chain of its
 * own; copying, assigning and cloning duplicate that chain in full. StreamIOException prints the
 * chain recursively, while TCRuntimeException prints itself alone although it holds one. Because
 * of the cloning, a chain has to be built from the innermost exception outwards: a change made to
 * an exception after it was nested does not reach the stored clone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/ByteBuffer.h"
#include "tagcore/foundation/ConstructorError.h"
#include "tagcore/foundation/InvalidEntryDescriptionException.h"
#include "tagcore/foundation/InvalidUIDTypeException.h"
#include "tagcore/foundation/InvalidValueTypeException.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/foundation/VRAttributeNotFoundException.h"
#include "tagcore/foundation/VRBufferLengthError.h"
#include "tagcore/foundation/VRTypingError.h"

namespace {

// The complete text of an exception without a nested one. The chain tests join it with others, so
// it must match ToString to the letter, including the numeric code in parentheses.
const char* const kEof =
    "StreamIOException: ResultCode = End of file. (2) (System Error Code (may be WIN32 or errno) (May not be "
    "applicable) = 0) Message = middle";
const char* const kParse =
    "StreamIOException: ResultCode = Unable to parse raw VR to DICOMObject. (37) (System Error Code (may be WIN32 "
    "or errno) (May not be applicable) = 0) Message = outer";

// One row of the constructor table: how to make an exception and what it must then say about
// itself.
struct MessageCase {
    const char* name;
    // Returns a new object through the base pointer, which the test then owns and deletes through
    // that base.
    std::function<ExceptionBase*()> make;
    const char* type;
    const char* message;
};

// A VR type code holds its first letter in the high byte: 'U' is 0x55 and 'S' is 0x53, giving
// 0x5553.
constexpr unsigned short kUS = ('U' << 8) | 'S';

}  // namespace

// Builds one exception per row and compares its type and its message through every accessor, then
// does the same for the type and text of a clone.
TEST(Exceptions, ConstructorsBuildTheirMessagesAndTypes) {
    const MessageCase cases[] = {
        {"tagcore default", [] { return new TagcoreException(); }, "TagcoreException", ""},
        {"tagcore", [] { return new TagcoreException("failed"); }, "TagcoreException", "failed"},
        {"constructor", [] { return new ConstructorError("no copy"); }, "ConstructorError", "no copy"},
        {"runtime", [] { return new TCRuntimeException("broken"); }, "TCRuntimeException", "broken"},
        {"buffer length", [] { return new VRBufferLengthError("short"); }, "VRBufferLengthError", "short"},
        {"value type, no file", [] { return new InvalidValueTypeException(0x1F, nullptr, 7); },
         "InvalidValueTypeException", "Invalid type code: 0x1f"},
        {"value type, file", [] { return new InvalidValueTypeException(0xABCDEF, "dict.txt", 12); },
         "InvalidValueTypeException", "\"dict.txt\", line 12: Invalid type code: 0xabcdef"},
        {"uid type, zero", [] { return new InvalidUIDTypeException(0, nullptr, 0); }, "InvalidUIDTypeException",
         "Invalid type code: 0x0"},
        {"uid type, file", [] { return new InvalidUIDTypeException(0x10, "uids.txt", 0); }, "InvalidUIDTypeException",
         "\"uids.txt\", line 0: Invalid type code: 0x10"},
        {"entry, bare", [] { return new InvalidEntryDescriptionException("bad entry", "", 0); },
         "InvalidEntryDescriptionException", "bad entry"},
        {"entry, file", [] { return new InvalidEntryDescriptionException("bad entry", "priv.txt", 0); },
         "InvalidEntryDescriptionException", "\"priv.txt\"bad entry"},
        {"entry, line", [] { return new InvalidEntryDescriptionException("bad entry", "", 4); },
         "InvalidEntryDescriptionException", ", line 4: bad entry"},
        {"entry, file and line", [] { return new InvalidEntryDescriptionException("bad entry", "f.txt", 4); },
         "InvalidEntryDescriptionException", ", line 4: \"f.txt\"bad entry"},
        {"entry, negative line", [] { return new InvalidEntryDescriptionException("bad entry", "", -3); },
         "InvalidEntryDescriptionException", "bad entry"},
        {"not found, plain", [] { return new VRAttributeNotFoundException("no such"); },
         "VRAttributeNotFoundException", "no such"},
        {"not found, 0x10", [] { return new VRAttributeNotFoundException("DICOMObject::GetVR", "QUORIN0", 0x10); },
         "VRAttributeNotFoundException", "DICOMObject::GetVR: Private Block: \"QUORIN0\", Element 0010"},
        {"not found, 0x1234", [] { return new VRAttributeNotFoundException("Get", "ACME 1", 0x1234); },
         "VRAttributeNotFoundException", "Get: Private Block: \"ACME 1\", Element 1234"},
        {"typing", [] { return new VRTypingError("MVRFactory::MakeVR", 0x0028, 0x0010, "UINT32", kUS); },
         "VRTypingError",
         "MVRFactory::MakeVR: Data type passed (UINT32 is incompatible with dictionary type US for element "
         "(0028, 0010)"},
        {"typing, high tag", [] { return new VRTypingError("W", 0xFFFE, 0xE00D, "FLOAT64", ('O' << 8) | 'W'); },
         "VRTypingError", "W: Data type passed (FLOAT64 is incompatible with dictionary type OW for element "
                          "(fffe, e00d)"},
        {"alloc, unspecified", [] { return new BadAllocException(); }, "BadAllocException",
         "Memory allocation (Unspecified bytes requested) failed."},
        {"alloc, count", [] { return new BadAllocException(4294967295u); }, "BadAllocException",
         "Memory allocation (4294967295 bytes requested) failed."},
    };
    for (const MessageCase& c : cases) {
        // Names the row in a failure message, as the checks below share their line numbers across
        // all rows.
        SCOPED_TRACE(c.name);
        std::unique_ptr<ExceptionBase> e(c.make());
        EXPECT_STREQ(e->GetType(), c.type);
        EXPECT_EQ(e->GetMessageA(), c.message);
        // The three accessors must return the same text, without the type name that ToString puts
        // in front.
        EXPECT_STREQ(e->why(), c.message);
        EXPECT_STREQ(e->Why(), c.message);
        EXPECT_STREQ(e->What(), c.message);
        EXPECT_EQ(e->ToString(), std::string(c.type) + ": " + c.message);
        // A clone keeps the dynamic class and the text.
        std::unique_ptr<ExceptionBase> clone(e->Clone());
        EXPECT_STREQ(clone->GetType(), c.type);
        EXPECT_EQ(clone->ToString(), e->ToString());
    }
}

// A failed system call states its system error code plainly; the other result codes tried here
// wrap it in parentheses with a note that it may not apply.
TEST(Exceptions, StreamFailureTextHasTwoShapes) {
    EXPECT_EQ(StreamIOException("read failed", TCSystemCallFailed, 5).ToString(),
              "StreamIOException: ResultCode = Failed system call. (1) System Error Code (may be WIN32 or errno) = 5 "
              "Message = read failed");
    EXPECT_EQ(StreamIOException("middle", TCEndOfFile, 0).ToString(), kEof);
    // The system error code is signed and keeps its minus sign.
    EXPECT_EQ(StreamIOException("neg", TCSystemCallFailed, -10054).ToString(),
              "StreamIOException: ResultCode = Failed system call. (1) System Error Code (may be WIN32 or errno) = "
              "-10054 Message = neg");
    // A value outside the known codes gets a generic description, but its number is still printed
    // so that it can be traced.
    EXPECT_EQ(StreamIOException("odd", static_cast<TCResultCode>(99), 3).ToString(),
              "StreamIOException: ResultCode = Unknown result code. (99) (System Error Code (may be WIN32 or errno) "
              "(May not be applicable) = 3) Message = odd");
    // This class takes only a message; its result code is fixed, and the system error code is 0.
    ByteBuffer::ByteBufferException b("full");
    EXPECT_EQ(b.GetResultCode(), TCByteBufferError);
    EXPECT_EQ(b.GetSystemErrorCode(), 0);
    EXPECT_EQ(b.ToString(),
              "ByteBuffer::ByteBufferException: ResultCode = Internal error in ByteBuffer (69) (System Error Code (may "
              "be WIN32 or errno) (May not be applicable) = 0) Message = full");
}

TEST(Exceptions, StreamFailurePrintsTheWholeNestedChainOthersOnlyThemselves) {
    TCRuntimeException inner("inner");
    StreamIOException middle("middle", TCEndOfFile, 0);
    // Has to happen before middle is nested in outer, because outer stores a copy of middle as it
    // is at that moment.
    middle.SetException(inner);
    StreamIOException outer("outer", TCParseFailed, 0);
    outer.SetException(middle);
    // Each level starts on a new line with the same indentation, however deep it lies. The
    // innermost exception is not a stream failure, so the chain ends with its short form.
    EXPECT_EQ(outer.ToString(), std::string(kParse) + "\n  Nested Exception = " + kEof +
                                    "\n  Nested Exception = TCRuntimeException: inner");

    TCRuntimeException runtime("top");
    runtime.SetException(outer);
    // The nested exception is missing from the text but not lost: GetException below still returns
    // it with its whole chain.
    EXPECT_EQ(runtime.ToString(), "TCRuntimeException: top");
    ASSERT_NE(runtime.GetException(), nullptr);
    EXPECT_EQ(runtime.GetException()->ToString(), outer.ToString());
}

TEST(Exceptions, CopiesAndClonesOwnIndependentNestedChains) {
    std::string expected;
    std::unique_ptr<StreamIOException> copy;
    std::unique_ptr<ExceptionBase> clone;
    // Starts with codes and a nested exception of its own, so the assignment has something to
    // replace and to free.
    StreamIOException assigned("assigned", TCEndOfFile, 1);
    assigned.SetException(ConstructorError("old nested"));
    {
        StreamIOException source("outer", TCParseFailed, 0);
        StreamIOException middle("middle", TCEndOfFile, 0);
        middle.SetException(TCRuntimeException("inner"));
        source.SetException(middle);
        // Kept as a string, since the source is destroyed at the end of this block.
        expected = source.ToString();
        copy = std::make_unique<StreamIOException>(source);
        clone.reset(source.Clone());
        assigned = source;
        // Different addresses show that the nested object was duplicated. Shared pointers would be
        // deleted twice, once by the source and once by the copy.
        EXPECT_NE(copy->GetException(), source.GetException());
        EXPECT_NE(clone->GetException(), source.GetException());
        EXPECT_NE(assigned.GetException(), source.GetException());
    }
    // The sources are gone; the copies still hold whole chains (the sanitizer catches any sharing).
    EXPECT_EQ(copy->ToString(), expected);
    EXPECT_EQ(clone->ToString(), expected);
    EXPECT_EQ(assigned.ToString(), expected);
    // The codes move with the text: the end-of-file code and the 1 set at construction have been
    // overwritten.
    EXPECT_EQ(assigned.GetResultCode(), TCParseFailed);
    EXPECT_EQ(assigned.GetSystemErrorCode(), 0);
    EXPECT_NE(dynamic_cast<StreamIOException*>(clone.get()), nullptr);

    BadAllocException alloc(77);
    std::unique_ptr<ExceptionBase> allocClone(alloc.Clone());
    // The cast to a reference throws if the clone has lost its class, and the count shows that the
    // field added by the derived class is copied too.
    EXPECT_EQ(dynamic_cast<BadAllocException&>(*allocClone).requested(), 77u);
    BadAllocException allocAssigned;
    // The target was made without a count, so both its number and its "Unspecified" text have to
    // change.
    allocAssigned = alloc;
    EXPECT_EQ(allocAssigned.requested(), 77u);
    EXPECT_STREQ(allocAssigned.why(), "Memory allocation (77 bytes requested) failed.");
}

// In both assignments the source is the target or part of it, so the operator must not free the
// old chain before it has copied what it needs.
TEST(Exceptions, AssigningFromItselfOrItsOwnNestedExceptionIsSafe) {
    StreamIOException e("outer", TCParseFailed, 0);
    StreamIOException middle("middle", TCEndOfFile, 0);
    middle.SetException(TCRuntimeException("inner"));
    e.SetException(middle);
    const RWCString before = e.ToString();
    StreamIOException& self = e;
    e = self;
    EXPECT_EQ(e.ToString(), before);

    // The nested exception is of the same class; assigning from it replaces what held it.
    e = dynamic_cast<StreamIOException&>(*e.GetException());
    EXPECT_EQ(e.ToString(), std::string(kEof) + "\n  Nested Exception = TCRuntimeException: inner");
}

// Passes SetException an argument that is already held, then one deeper in the chain, then the
// exception itself.
TEST(Exceptions, SetExceptionKeepsTheHeldExceptionAndClonesAnythingElse) {
    StreamIOException e("outer", TCParseFailed, 0);
    StreamIOException middle("middle", TCEndOfFile, 0);
    middle.SetException(TCRuntimeException("inner"));
    e.SetException(middle);
    ExceptionBase* held = e.GetException();
    // The stored object is a clone, so the local middle can change or go away without affecting e.
    ASSERT_NE(held, &middle);

    e.SetException(*held);  // the very object held: nothing happens
    // The address must not change: replacing the object by a clone of itself would leave held
    // dangling for the checks that follow.
    EXPECT_EQ(e.GetException(), held);
    EXPECT_EQ(e.GetException()->ToString(), middle.ToString());

    // An exception hanging below the held one: cloned before the held one is freed.
    e.SetException(*held->GetException());
    EXPECT_EQ(e.ToString(), std::string(kParse) + "\n  Nested Exception = TCRuntimeException: inner");

    // The exception itself: its clone (with its current chain) becomes the nested one.
    e.SetException(e);
    EXPECT_EQ(e.ToString(), std::string(kParse) + "\n  Nested Exception = " + kParse +
                                "\n  Nested Exception = TCRuntimeException: inner");
}

// Catching by reference to a base keeps the full object, so the derived type name and message
// remain available.
TEST(Exceptions, ThrownByValueCaughtThroughTheirBases) {
    try {
        throw ByteBuffer::ByteBufferException("thrown");
    } catch (const StreamIOException& e) {
        // The result code is read through StreamIOException, although the object thrown is of a
        // class derived from it.
        EXPECT_EQ(e.GetResultCode(), TCByteBufferError);
        EXPECT_STREQ(e.GetType(), "ByteBuffer::ByteBufferException");
    }
    try {
        throw VRTypingError("Where", 0x0010, 0x0010, "UINT16", ('P' << 8) | 'N');
    } catch (const ExceptionBase& e) {
        // The type code built from 'P' and 'N' comes out as the two letters again, and the tag is
        // printed as two groups of four hex digits.
        EXPECT_EQ(e.ToString(), "VRTypingError: Where: Data type passed (UINT16 is incompatible with dictionary type "
                                "PN for element (0010, 0010)");
    }
}
