#pragma once

#include <jni.h>

#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/gdi/GdiTypes.h"
#include "platform/rw/RWCString.h"
#include "rastro/java/QNJavaIDs.h"

// The renderer's access to the viewer's Java objects. Every operation is static and runs on the calling
// Java thread with that thread's environment.
//
// Typed getters call a method without arguments on an object, looking it up by name in the given class on
// every call. A method the class lacks gives the getter's default (0, false, an empty text, null) and leaves
// Java's NoSuchMethodError pending, so that it is thrown in Java when the native returns; so does a method
// that throws. Called with an exception already pending, a getter gives its default without calling into
// Java (the pending exception stays the one Java sees). A null environment, class or object, or an object
// that is not an instance of the class, gives the default with nothing pending: an object of an
// unexpected class is treated as missing, never called blindly.
//
// Arrays and geometry handed out are new arrays that the caller owns.
class QNUtil {
public:
    QNUtil() = delete;

    // Whether object can be read through the methods of javaClass: an environment with no Java exception
    // pending, and an object (not null) of the class (not null).
    static bool isReadable(JNIEnv* env, jobject object, jclass javaClass);

    // The call every getter makes, by method identifier, on an object the caller has checked: the method's
    // result, or the default (0, false, null) when it throws, its exception left pending. Nothing is called
    // for a null environment or identifier, or while a Java exception is pending. arguments holds as many
    // values as the method takes (none: null). An object returned is a new local reference; one returned
    // along with an exception is deleted.
    static jint callInt(JNIEnv* env, jobject object, jmethodID method, const jvalue* arguments = nullptr);
    static bool callBoolean(JNIEnv* env, jobject object, jmethodID method, const jvalue* arguments = nullptr);
    static jobject callObject(JNIEnv* env, jobject object, jmethodID method, const jvalue* arguments = nullptr);

    // Typed getters: the method's result, or the default.
    static jint callIntMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name);
    static jlong callLongMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name);
    static jshort callShortMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name);
    static jfloat callFloatMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name);
    static jdouble callDoubleMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name);
    static bool callBooleanMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name);
    // A copy of the returned string's modified UTF-8 bytes; empty for a null string.
    static RWCString callStringMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name);
    // The returned java.util.Vector as a new local reference, which may be null.
    static jobject callVectorMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name);

    // The object a method of one object argument returns (such as the annotation getters that take the
    // overlay interface), as a new local reference; null when it cannot be called, throws or returns null.
    // The method is looked up by name and signature, as the typed getters do.
    static jobject callObjectMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name,
                                    const char* signature, jobject argument);

    // The object a method without arguments of the given signature returns (a getter of a Java object of the
    // viewer's own class), as a new local reference; null as for callObjectMethod.
    static jobject callObjectMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name,
                                    const char* signature);

    // Calls a void method looked up by name and signature with the arguments (as many as the signature takes;
    // none: null). A method the class lacks is skipped with its NoSuchMethodError pending, as for the getters;
    // nothing is called for a null environment, class or object, an object of another class, or while a Java
    // exception is pending.
    static void callVoidMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name,
                               const char* signature, const jvalue* arguments = nullptr);
    // A new object of the class made by its constructor of the signature; null (the Java error pending) when
    // the class lacks the constructor or it throws, and null without a call for a null environment or class
    // or while a Java exception is pending.
    static jobject newObject(JNIEnv* env, jclass javaClass, const char* signature, const jvalue* arguments = nullptr);

    // Array getters: a copy of the returned array, count set to its length; null (count untouched) for a
    // missing method or a null array. An empty array gives an empty copy and count 0.
    static std::unique_ptr<jfloat[]> getFloatArray(JNIEnv* env, jclass javaClass, jobject object, int& count,
                                                   const char* name);
    static std::unique_ptr<jbyte[]> getByteArray(JNIEnv* env, jclass javaClass, jobject object, int& count,
                                                 const char* name);
    static std::unique_ptr<jdouble[]> getDoubleArray(JNIEnv* env, jclass javaClass, jobject object,
                                                     int& count, const char* name);

    // Geometry getters over java.awt.geom's float forms: x, y, x + width, y + height of the returned
    // Rectangle2D.Float, and x, y of the returned Point2D.Float; null for a missing method or a null result.
    static std::unique_ptr<jfloat[]> getRectangle2D(JNIEnv* env, jclass javaClass, jobject object,
                                                    const char* name);
    static std::unique_ptr<jfloat[]> getPoint2D(JNIEnv* env, jclass javaClass, jobject object,
                                                const char* name);

    // Calls the (String)V method with a Java string of value, when both exist. Value is taken as modified
    // UTF-8 when it is, else as ISO 8859-1 bytes; it ends at its first NUL.
    static void callStringSetter(JNIEnv* env, jclass javaClass, jobject object, const char* name,
                                 const RWCString& value);

    // A new Java string of value (read as callStringSetter reads it), as a local reference; null when it cannot
    // be made or while a Java exception is pending.
    static jstring newJavaString(JNIEnv* env, const RWCString& value);
    // Decodes UTF-8 in its standard and its modified form (a NUL as 0xC0 0x80, supplementary characters as two
    // encoded surrogates) into UTF-16, appending to units; false for anything that is neither.
    static bool decodeUtf8(const unsigned char* bytes, std::size_t length, std::u16string& units);
    // Appends the UTF-16 units of one code point.
    static void appendCodePoint(std::u16string& units, char32_t code);
    // A Java string's modified UTF-8 bytes; empty for a null environment or string, for an object that is no
    // string, or when the characters cannot be had.
    static RWCString toRWCString(JNIEnv* env, jobject javaString);
    // toRWCString of a local reference handed over, which is deleted; empty for null.
    static RWCString takeString(JNIEnv* env, jobject javaString);
    // toRWCString of element index of a Java object array; empty for a null array or an index outside it.
    static RWCString getObjectArrayString(JNIEnv* env, jobjectArray objectArray, int index);
    // A copy of a Java short array; null for a null or empty array. count, when given, gets the length.
    static std::unique_ptr<jshort[]> getShortArray(JNIEnv* env, jshortArray shortArray, int* count = nullptr);

    // The int fields x and y of a java.awt.Point, read through the cached identifiers; a null object, an
    // object of another class or an empty cache leaves x and y as they are.
    static void getPoint(JNIEnv* env, jobject pointObject, int& x, int& y);
    // A java.awt.Rectangle as left = x, top = y, right = x + width, bottom = y + height, read through the
    // cached identifiers; all four 0 for a null object, an object of another class or an empty cache.
    static RECT getRectangle(JNIEnv* env, jobject rectangleObject);
    // getRectangle of a local reference handed over, which is deleted; all four 0 for null.
    static RECT takeRectangle(JNIEnv* env, jobject rectangleObject);

    // Strictly inside the rectangle of the two corners, given in either order; the border is outside.
    static bool isPointInside(int x1, int y1, int x2, int y2, int px, int py);
    // Whether rectangle A crosses rectangle B (each given by its top-left and bottom-right corners): false
    // when either is empty in width or height, or when A is small (at most half of B's width and height)
    // and lies inside B away from its borders (by more than an eighth of B's width and height); otherwise
    // whether their extents overlap.
    static bool isRectangleCrossing(int ax1, int ay1, int ax2, int ay2, int bx1, int by1, int bx2, int by2);

    // Looks up the classes of the identifier cache and their members. A missing required class throws
    // QNException "Failed to get class" with the class-not-found error left pending and the cache as it
    // was. A missing CutLineAnnotation is forgotten (its error cleared) and its slots stay empty. A member
    // Java lacks leaves its slot empty: the others are still fetched, "Exception initializing QNUtil" is
    // logged and the first such error is left pending for the Java caller.
    static void cacheJavaIDs(JNIEnv* env);
    // The cache as the last successful cacheJavaIDs filled it; every slot null before that.
    static const QNJavaIDs& javaIDs();

    // Logs "QNUtil::<formatted text>" at the level (0 info, 1 warning, 2 error, 3 fatal, 4 debug).
    static void log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
};
