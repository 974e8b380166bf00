// QNUtil's getters by name, converters and setter against Java objects on the real VM, and what they do with
// what a Java side may hand them by mistake: missing or throwing methods, objects of another class, null
// and empty arrays, texts beyond ASCII and with NULs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rastro/java/JavaHandle.h"
#include "rastro/java/QNUtil.h"
#include "tests/support/JvmTest.h"

namespace {

const char kSamples[] = "com/quorin/testing/rastro/Samples";
const char kAccessSample[] = "com/quorin/testing/rastro/AccessSample";
const char kSampleSignature[] = "()Lcom/quorin/testing/rastro/AccessSample;";

// Takes the whole length, so bytes after a NUL are compared too. Where a null text must be told
// from an empty one, the tests ask isNull() instead.
std::string Bytes(const RWCString& text) {
    return std::string(text.data(), text.length());
}

// Holds the sample class and one sample object that the tests pass to QNUtil. GoogleTest builds a
// new fixture for each test, so SetUp asks Java for the sample anew every time.
class JavaGetterTest : public JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the VM is used.
        if (HasFatalFailure())
            return;
        itsClass = findClass(kAccessSample);
        itsSample = callStatic(kSamples, "accessSample", kSampleSignature);
    }

    jobject sampleWithText(const char16_t* text, jsize length) {
        // The length is passed on because the text may hold a NUL. It counts UTF-16 units, so a
        // character beyond U+FFFF counts as two.
        jstring javaText = env()->NewString(reinterpret_cast<const jchar*>(text), length);
        return callStatic(kSamples, "textSample",
                          "(Ljava/lang/String;)Lcom/quorin/testing/rastro/AccessSample;", javaText);
    }

    // What AccessSample.setText received (empty when nothing), and how often it was called.
    std::u16string received(jobject sample) {
        // Reads the field straight through JNI and not through QNUtil, so the check of the setter
        // does not depend on QNUtil's getters.
        jfieldID field = env()->GetFieldID(itsClass, "received", "Ljava/lang/String;");
        return javaChars(static_cast<jstring>(env()->GetObjectField(sample, field)));
    }
    int setterCalls(jobject sample) {
        return env()->GetIntField(sample, env()->GetFieldID(itsClass, "setterCalls", "I"));
    }

    jclass itsClass = nullptr;
    jobject itsSample = nullptr;
};

TEST_F(JavaGetterTest, TypedGettersAnswerWhatJavaReturns) {
    EXPECT_EQ(QNUtil::callIntMethod(env(), itsClass, itsSample, "getInt"), 42);
    // The value is 1099511627781, which does not fit 32 bits: a getter that went through an int
    // would give 5.
    EXPECT_EQ(QNUtil::callLongMethod(env(), itsClass, itsSample, "getLong"), (jlong{1} << 40) + 5);
    EXPECT_EQ(QNUtil::callShortMethod(env(), itsClass, itsSample, "getShort"), -7);
    EXPECT_EQ(QNUtil::callFloatMethod(env(), itsClass, itsSample, "getFloat"), 1.5f);
    EXPECT_EQ(QNUtil::callDoubleMethod(env(), itsClass, itsSample, "getDouble"), -2.25);
    EXPECT_TRUE(QNUtil::callBooleanMethod(env(), itsClass, itsSample, "isFlag"));
    // The literal is split before the e because a hexadecimal escape takes every hex digit that
    // follows, and \x9Fe would be one escape.
    EXPECT_EQ(Bytes(QNUtil::callStringMethod(env(), itsClass, itsSample, "getText")), "Gr\xC3\xB6\xC3\x9F"
                                                                                      "e");
    jobject vector = QNUtil::callVectorMethod(env(), itsClass, itsSample, "getVector");
    // The null check has to come first, since JNI's IsInstanceOf answers true for a null object
    // whatever the class.
    ASSERT_NE(vector, nullptr);
    EXPECT_TRUE(env()->IsInstanceOf(vector, findClass("java/util/Vector")));
}

TEST_F(JavaGetterTest, AMethodJavaLacksGivesTheDefaultAndLeavesNoSuchMethodErrorPending) {
    // The missing names, and methods that exist with another result type than the getter's.
    for (const char* name : {"getMissing", "getLong"}) {
        // JNI looks a method up by name and signature together, so getLong, which returns a long,
        // is not found as a method returning int.
        EXPECT_EQ(QNUtil::callIntMethod(env(), itsClass, itsSample, name), 0);
        // Each exception has to be taken before the next getter is called, because with one
        // pending the getters do not ask Java and the next check would prove nothing.
        EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError") << name;
    }
    for (const char* name : {"getMissing", "getInt"}) {
        EXPECT_EQ(QNUtil::callLongMethod(env(), itsClass, itsSample, name), 0);
        EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError");
        EXPECT_EQ(QNUtil::callShortMethod(env(), itsClass, itsSample, name), 0);
        EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError");
        EXPECT_EQ(QNUtil::callFloatMethod(env(), itsClass, itsSample, name), 0.0f);
        EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError");
        EXPECT_EQ(QNUtil::callDoubleMethod(env(), itsClass, itsSample, name), 0.0);
        EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError");
        EXPECT_FALSE(QNUtil::callBooleanMethod(env(), itsClass, itsSample, name));
        EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError");
        EXPECT_TRUE(QNUtil::callStringMethod(env(), itsClass, itsSample, name).isNull());
        EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError");
        EXPECT_EQ(QNUtil::callVectorMethod(env(), itsClass, itsSample, name), nullptr);
        EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError");
        // The value -1 marks the count as untouched. The three array getters share it, and the
        // check after them shows that a failed lookup does not write it.
        int count = -1;
        EXPECT_EQ(QNUtil::getFloatArray(env(), itsClass, itsSample, count, name), nullptr);
        EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError");
        EXPECT_EQ(QNUtil::getByteArray(env(), itsClass, itsSample, count, name), nullptr);
        EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError");
        EXPECT_EQ(QNUtil::getDoubleArray(env(), itsClass, itsSample, count, name), nullptr);
        EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError");
        EXPECT_EQ(count, -1);
        EXPECT_EQ(QNUtil::getRectangle2D(env(), itsClass, itsSample, name), nullptr);
        EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError");
        EXPECT_EQ(QNUtil::getPoint2D(env(), itsClass, itsSample, name), nullptr);
        EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError");
        QNUtil::callStringSetter(env(), itsClass, itsSample, "setMissing", "text");
        EXPECT_EQ(takeException(), "java.lang.NoSuchMethodError");
    }
}

// Here the method is found and runs but throws. The caller gets the same default as for a missing
// method and can tell the cases apart only by the pending exception.
TEST_F(JavaGetterTest, AGetterThatThrowsGivesTheDefaultWithItsExceptionPending) {
    EXPECT_EQ(QNUtil::callIntMethod(env(), itsClass, itsSample, "getFailing"), 0);
    EXPECT_EQ(takeException(), "java.lang.IllegalStateException");
    EXPECT_TRUE(QNUtil::callStringMethod(env(), itsClass, itsSample, "getFailingText").isNull());
    EXPECT_EQ(takeException(), "java.lang.IllegalStateException");
    QNUtil::callStringSetter(env(), itsClass, itsSample, "setFailing", "text");
    EXPECT_EQ(takeException(), "java.lang.IllegalStateException");
}

TEST_F(JavaGetterTest, NothingIsAskedOfJavaWhileAnExceptionIsPending) {
    // The VM's JNI check reports any call made with the exception pending (the fixture fails on it).
    jstring text = newString("text");
    // Text and array are made before the throw, since JNI allows neither call with an exception
    // pending. Element 0 is a real string, so a null answer for it below can only come from the
    // exception.
    jobjectArray array = env()->NewObjectArray(1, findClass("java/lang/Object"), text);
    env()->ThrowNew(findClass("java/lang/IllegalArgumentException"), "thrown earlier");
    EXPECT_EQ(QNUtil::callIntMethod(env(), itsClass, itsSample, "getInt"), 0);
    EXPECT_TRUE(QNUtil::callStringMethod(env(), itsClass, itsSample, "getText").isNull());
    int count = -1;
    EXPECT_EQ(QNUtil::getFloatArray(env(), itsClass, itsSample, count, "getFloats"), nullptr);
    EXPECT_EQ(QNUtil::getRectangle2D(env(), itsClass, itsSample, "getBounds"), nullptr);
    QNUtil::callStringSetter(env(), itsClass, itsSample, "setText", "text");
    EXPECT_TRUE(QNUtil::toRWCString(env(), text).isNull());
    EXPECT_TRUE(QNUtil::getObjectArrayString(env(), array, 0).isNull());
    // The earlier exception is still the one pending, so no getter has cleared or replaced it.
    EXPECT_EQ(takeException(), "java.lang.IllegalArgumentException");
    // Reading the counter is itself a JNI call, so it has to wait until the exception is taken.
    // Zero shows that setText was not reached.
    EXPECT_EQ(setterCalls(itsSample), 0);
}

TEST_F(JavaGetterTest, AnObjectOfAnotherClassOrNoObjectIsTreatedAsMissing) {
    jobject other = newString("not a sample");
    // The cast gives both list elements the type jobject, without which the list's type could not
    // be deduced. JNI does not define a call through a method of an unrelated class, so the object
    // must be checked before the call.
    for (jobject object : {other, static_cast<jobject>(nullptr)}) {
        EXPECT_EQ(QNUtil::callIntMethod(env(), itsClass, object, "getInt"), 0);
        EXPECT_EQ(QNUtil::callDoubleMethod(env(), itsClass, object, "getDouble"), 0.0);
        EXPECT_TRUE(QNUtil::callStringMethod(env(), itsClass, object, "getText").isNull());
        int count = -1;
        EXPECT_EQ(QNUtil::getByteArray(env(), itsClass, object, count, "getBytes"), nullptr);
        EXPECT_EQ(count, -1);
        QNUtil::callStringSetter(env(), itsClass, object, "setText", "text");
        // Unlike a missing method, a wrong or null object leaves no exception, so the caller sees
        // only the default.
        EXPECT_FALSE(env()->ExceptionCheck());
    }
    // A null class and a null method name also give the default quietly.
    EXPECT_EQ(QNUtil::callIntMethod(env(), nullptr, itsSample, "getInt"), 0);
    EXPECT_EQ(QNUtil::callIntMethod(env(), itsClass, itsSample, nullptr), 0);
    EXPECT_FALSE(env()->ExceptionCheck());
}

TEST_F(JavaGetterTest, NullResultsGiveTheDefaultsWithNothingPending) {
    jobject empty = callStatic(kSamples, "emptyAccessSample", kSampleSignature);
    EXPECT_TRUE(QNUtil::callStringMethod(env(), itsClass, empty, "getText").isNull());
    EXPECT_EQ(QNUtil::callVectorMethod(env(), itsClass, empty, "getVector"), nullptr);
    int count = -1;
    EXPECT_EQ(QNUtil::getFloatArray(env(), itsClass, empty, count, "getFloats"), nullptr);
    EXPECT_EQ(QNUtil::getByteArray(env(), itsClass, empty, count, "getBytes"), nullptr);
    EXPECT_EQ(QNUtil::getDoubleArray(env(), itsClass, empty, count, "getDoubles"), nullptr);
    // A null array leaves the count as the caller set it, which tells it from an empty array,
    // whose count becomes 0.
    EXPECT_EQ(count, -1);
    EXPECT_EQ(QNUtil::getRectangle2D(env(), itsClass, empty, "getBounds"), nullptr);
    EXPECT_EQ(QNUtil::getPoint2D(env(), itsClass, empty, "getSpot"), nullptr);
    EXPECT_FALSE(env()->ExceptionCheck());
}

TEST_F(JavaGetterTest, ArraysAreCopiedWithTheirLengthAndEmptyOnesStayArrays) {
    int count = -1;
    auto floats = QNUtil::getFloatArray(env(), itsClass, itsSample, count, "getFloats");
    ASSERT_NE(floats, nullptr);
    // The length is asserted before any element is read, so a short array ends the test and is not
    // read past its end.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(floats[0], 1.5f);
    EXPECT_EQ(floats[1], -2.0f);
    EXPECT_EQ(floats[2], 1e30f);
    auto bytes = QNUtil::getByteArray(env(), itsClass, itsSample, count, "getBytes");
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(count, 4);
    // The expected string is given its length of 4 because its first byte is NUL, at which a plain
    // literal would end and compare as empty.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.get()), 4), std::string("\x00\x7F\x80\xFF", 4));
    auto doubles = QNUtil::getDoubleArray(env(), itsClass, itsSample, count, "getDoubles");
    ASSERT_NE(doubles, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(doubles[0], 0.1);
    EXPECT_EQ(doubles[1], -1e300);

    jobject emptyArrays = callStatic(kSamples, "emptyArraysSample", kSampleSignature);
    // The count is set back to -1 before each call, so that the 0 found afterwards must have been
    // written by that call.
    count = -1;
    EXPECT_NE(QNUtil::getFloatArray(env(), itsClass, emptyArrays, count, "getFloats"), nullptr);
    EXPECT_EQ(count, 0);
    count = -1;
    EXPECT_NE(QNUtil::getByteArray(env(), itsClass, emptyArrays, count, "getBytes"), nullptr);
    EXPECT_EQ(count, 0);
    count = -1;
    EXPECT_NE(QNUtil::getDoubleArray(env(), itsClass, emptyArrays, count, "getDoubles"), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(JavaGetterTest, GeometryGettersGiveCornersAndPoints) {
    auto box = QNUtil::getRectangle2D(env(), itsClass, itsSample, "getBounds");
    ASSERT_NE(box, nullptr);
    // The four values are two corners and not a corner with a size: the box is 15.5 - 10.5 = 5
    // wide and 24 - 20 = 4 high.
    EXPECT_EQ(box[0], 10.5f);
    EXPECT_EQ(box[1], 20.0f);
    EXPECT_EQ(box[2], 15.5f);
    EXPECT_EQ(box[3], 24.0f);
    auto spot = QNUtil::getPoint2D(env(), itsClass, itsSample, "getSpot");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot[0], 1.25f);
    EXPECT_EQ(spot[1], -3.0f);
}

// A text as Java holds it, in UTF-16, and the bytes expected on the C++ side.
struct TextCase {
    std::u16string java;
    std::string bytes;
};

TEST_F(JavaGetterTest, TextsKeepTheirModifiedUtf8Bytes) {
    // Modified UTF-8 differs from UTF-8 in two ways shown here. NUL becomes C0 80, so the result
    // holds no zero byte. A character beyond U+FFFF is written as its two surrogates of three
    // bytes each: U+1F600 is D83D DE00 and gives ED A0 BD ED B8 80, not the four bytes F0 9F 98
    // 80.
    const TextCase cases[] = {
        {u"plain", "plain"},
        {u"", ""},
        {u"Gr\u00f6\u00dfe \u00b0", "Gr\xC3\xB6\xC3\x9F"
                                    "e \xC2\xB0"},
        {std::u16string(u"a\0b", 3), "a\xC0\x80"
                                     "b"},
        {u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},
        {u"\u20AC\x01\x7F", "\xE2\x82\xAC\x01\x7F"},
    };
    // Each text is read in two ways, through a getter called by name and straight from a string
    // reference, and both must give the same bytes.
    for (const TextCase& c : cases) {
        jobject sample = sampleWithText(c.java.data(), static_cast<jsize>(c.java.size()));
        RWCString text = QNUtil::callStringMethod(env(), itsClass, sample, "getText");
        EXPECT_EQ(Bytes(text), c.bytes);
        jstring javaText = env()->NewString(reinterpret_cast<const jchar*>(c.java.data()),
                                            static_cast<jsize>(c.java.size()));
        EXPECT_EQ(Bytes(QNUtil::toRWCString(env(), javaText)), c.bytes);
    }
    EXPECT_TRUE(QNUtil::toRWCString(env(), nullptr).isNull());
    // An Integer is not a String, so it gives a null text and, as checked below, no exception.
    EXPECT_TRUE(
        QNUtil::toRWCString(env(), callStatic(kSamples, "integer", "(I)Ljava/lang/Object;", 5)).isNull());
    EXPECT_FALSE(env()->ExceptionCheck());
}

// The bytes handed to the setter, the UTF-16 text Java should receive, and a label for failure
// messages.
struct SetterCase {
    std::string bytes;
    std::u16string received;
    const char* what;
};

TEST_F(JavaGetterTest, TheTextSetterPassesUtf8OrElseLatin1Text) {
    // Bytes that are not valid UTF-8 as a whole are read one byte per character. In the third case
    // B0 cannot begin a UTF-8 character, so B0 and the final C3 become U+00B0 and U+00C3. C0 AF
    // would decode to a slash, which UTF-8 must write as the single byte 2F, so it becomes two
    // characters as well.
    const SetterCase cases[] = {
        {"Gr\xC3\xB6\xC3\x9F"
         "e",
         u"Gr\u00f6\u00dfe", "UTF-8"},
        {"Gr\xF6\xDF"
         "e",
         u"Gr\u00f6\u00dfe", "ISO 8859-1"},
        {"\xB0 deg \xC3", u"\u00b0 deg \u00c3", "ISO 8859-1 ending in what looks like a UTF-8 lead byte"},
        {std::string("1.2.840\0tail", 12), u"1.2.840", "ends at its first NUL"},
        {"", u"", "empty"},
        {"\xF0\x9F\x98\x80", u"\U0001F600", "a 4-byte UTF-8 character"},
        {"\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600", "the same as modified UTF-8"},
        {"\xC0\xAF", u"\u00c0\u00af", "an overlong form is no UTF-8"},
    };
    for (const SetterCase& c : cases) {
        // Every case gets its own sample, so that the call count checked below belongs to that
        // case alone.
        jobject sample = callStatic(kSamples, "accessSample", kSampleSignature);
        QNUtil::callStringSetter(env(), itsClass, sample, "setText",
                                 RWCString(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(received(sample), c.received) << c.what;
        // The count matters most for the empty text, where received() gives the same answer as
        // when nothing was passed.
        EXPECT_EQ(setterCalls(sample), 1) << c.what;
    }
}

TEST_F(JavaGetterTest, ObjectArrayElementsAreReadAsTextsOnlyWhenTheyAreStrings) {
    jobject elements[] = {newString("a"), nullptr,
                          callStatic(kSamples, "integer", "(I)Ljava/lang/Object;", 5), newString("\xC3\xA9")};
    jobjectArray array = env()->NewObjectArray(4, findClass("java/lang/Object"), nullptr);
    for (jsize i = 0; i < 4; ++i)
        env()->SetObjectArrayElement(array, i, elements[i]);
    // Entry index + 1 belongs to an index, so the first and last stand for -1 and 4, just outside
    // the array. They read as empty, as the null and the Integer do, and no
    // ArrayIndexOutOfBoundsException may stay pending.
    const char* expected[] = {"", "a", "", "", "\xC3\xA9", ""};
    for (int index = -1; index <= 4; ++index)
        EXPECT_EQ(Bytes(QNUtil::getObjectArrayString(env(), array, index)), expected[index + 1]) << index;
    EXPECT_TRUE(QNUtil::getObjectArrayString(env(), nullptr, 0).isNull());
    EXPECT_FALSE(env()->ExceptionCheck());
}

TEST_F(JavaGetterTest, ShortArraysAreCopiedUnlessNullEmptyOrOfAnotherType) {
    jshortArray shorts = env()->NewShortArray(3);
    const jshort content[] = {1, -2, 32767};
    env()->SetShortArrayRegion(shorts, 0, 3, content);
    int count = -1;
    auto copy = QNUtil::getShortArray(env(), shorts, &count);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(copy[0], 1);
    EXPECT_EQ(copy[1], -2);
    EXPECT_EQ(copy[2], 32767);

    count = -1;
    // An empty short array gives null and leaves the count alone, unlike the float, byte and
    // double getters, which return an array with count 0.
    EXPECT_EQ(QNUtil::getShortArray(env(), env()->NewShortArray(0), &count), nullptr);
    EXPECT_EQ(QNUtil::getShortArray(env(), nullptr, &count), nullptr);
    // An int array where a short array belongs.
    EXPECT_EQ(QNUtil::getShortArray(env(), reinterpret_cast<jshortArray>(env()->NewIntArray(3)), &count),
              nullptr);
    EXPECT_EQ(count, -1);
    EXPECT_FALSE(env()->ExceptionCheck());
}

TEST_F(JavaGetterTest, HandlesKeepAll64BitsThroughTheJavaSide) {
    int object = 0;
    jlong handle = toJavaHandle(&object);
    // With an address below 4 GiB the upper half would be zero, and losing it on the way would go
    // unnoticed.
    ASSERT_GT(static_cast<std::uint64_t>(handle), 0xffffffffu) << "this test needs an address above 4 GiB";
    auto halves = static_cast<jintArray>(callStatic(kSamples, "handleHalves", "(J)[I", handle));
    // Java splits the handle into two ints. A half with its top bit set arrives as a negative
    // jint, and joining must not let that sign spread into the other half.
    jint words[2] = {0, 0};
    env()->GetIntArrayRegion(halves, 0, 2, words);
    EXPECT_EQ(fromJavaHandle<int>(joinJavaHandle(words[0], words[1])), &object);
}

} // namespace
