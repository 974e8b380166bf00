// The natives of com.quorin.dicomproxy.PDU_ServiceProxy: one requester association of the toolkit, its titles,
// proposals, connection, release and context queries. They report failure through their results; only the
// list native throws.

#include <memory>

#include "com_quorin_dicomproxy_PDU_ServiceProxy.h"
#include "platform/rw/RWInteger.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagbridge/src/AssociationConnect.h"
#include "tagbridge/src/BridgeSupport.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/network/UsablePresentationContext.h"

using namespace tagbridge;

namespace {

// The name handed to Required by the natives here that resolve an association; nativeFreeInstance
// alone carries its own full message.
const char* const kAssociation = "PDU_Service";

// Runs the body; any native exception gives the failure result (these natives answer through results).
template <class R, class Body>
R Quiet(R failure, Body&& body) {
    // A C++ exception must not unwind through a JNI frame into the VM, so the catch takes every
    // type and drops it. The caller sees just the failure value and cannot tell a thrown error
    // from a plain refusal.
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

} // namespace

extern "C" {

// Answers the handle that the other natives expect as their first argument, or 0 when construction
// or registration threw.
JNIEXPORT jlong JNICALL Java_com_quorin_dicomproxy_PDU_1ServiceProxy_nativeCreateInstance(JNIEnv*, jclass) {
    return Quiet<jlong>(0, []() {
        // The unique_ptr keeps ownership until the registry has the entry: if AddOwned throws, the
        // association is deleted here and Quiet answers 0. Releasing it earlier would leak it on
        // that path.
        std::unique_ptr<PDU_Service> association(new PDU_Service(SocketDULStreamFactory::itsInstance));
        HandleRegistry::AddOwned(association.get(), HandleRegistry::Association);
        return ToHandle(association.release());
    });
}

// A handle of no live association is refused ("PDU_Service handle is invalid") and answers false; an association
// in use by another thread goes when that call is done.
JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_PDU_1ServiceProxy_nativeFreeInstance(JNIEnv* env, jclass,
                                                                                           jlong handle) {
    return FreeHandle(env, handle, HandleRegistry::Association, "PDU_Service handle is invalid") ? JNI_TRUE
                                                                                                : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_PDU_1ServiceProxy_nativeAddPresentationContextProposal(
    JNIEnv* env, jclass, jlong handle, jstring abstractSyntax, jstring transferSyntax) {
    // The hold is a local, so it lasts until the native returns. That keeps the association alive
    // if another thread frees its handle while this call is still working on it. The other natives
    // below rely on the same pattern.
    HeldObject<PDU_Service> association = Required<PDU_Service>(env, handle, kAssociation);
    if (!association)
        return JNI_FALSE;
    JavaUTF abstractText(env, abstractSyntax);
    JavaUTF transferText(env, transferSyntax);
    // Both texts are declared outside the lambda and captured by reference, which works because
    // Quiet runs the body before it returns. JNI_FALSE therefore covers an unresolved handle, a
    // refused proposal and a thrown exception alike.
    return Quiet<jboolean>(JNI_FALSE, [&]() -> jboolean {
        return association->AddPresentationContextProposal(abstractText.Text(), transferText.Text()) ? JNI_TRUE
                                                                                                       : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_PDU_1ServiceProxy_nativeSetLocalAddress(JNIEnv* env, jclass,
                                                                                              jlong handle,
                                                                                              jstring title) {
    HeldObject<PDU_Service> association = Required<PDU_Service>(env, handle, kAssociation);
    if (!association)
        return JNI_FALSE;
    JavaUTF text(env, title);
    // False means that the title was refused or that setting it threw; the two are not told apart.
    return Quiet<jboolean>(JNI_FALSE, [&]() -> jboolean {
        return association->SetLocalAddress(text.Text()) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_PDU_1ServiceProxy_nativeSetRemoteAddress(JNIEnv* env, jclass,
                                                                                               jlong handle,
                                                                                               jstring title) {
    HeldObject<PDU_Service> association = Required<PDU_Service>(env, handle, kAssociation);
    if (!association)
        return JNI_FALSE;
    JavaUTF text(env, title);
    return Quiet<jboolean>(JNI_FALSE, [&]() -> jboolean {
        return association->SetRemoteAddress(text.Text()) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_PDU_1ServiceProxy_nativeConnect(JNIEnv* env, jclass,
                                                                                      jlong handle, jstring host,
                                                                                      jstring port) {
    HeldObject<PDU_Service> association = Required<PDU_Service>(env, handle, kAssociation);
    if (!association)
        return JNI_FALSE;
    JavaUTF hostText(env, host);
    JavaUTF portText(env, port);
    // No retry count or pause is passed, unlike the ConnectWithRetries call in
    // CStorePendingObject, so a Java caller that wants further attempts has to call again.
    return ConnectOnce(*association, hostText.Text(), portText.Text()) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_PDU_1ServiceProxy_nativeClose(JNIEnv* env, jclass,
                                                                                    jlong handle) {
    HeldObject<PDU_Service> association = Required<PDU_Service>(env, handle, kAssociation);
    if (!association)
        return JNI_FALSE;
    // The 0 or 1 from Quiet is deliberately unused: an exception from Close is swallowed and the
    // native still answers true. Only a handle that does not resolve gives false.
    Quiet<int>(0, [&]() {
        association->Close();
        return 1;
    });
    return JNI_TRUE;
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_PDU_1ServiceProxy_NativeSetCurrentPresentationContextID(
    JNIEnv* env, jclass, jlong handle, jint id) {
    HeldObject<PDU_Service> association = Required<PDU_Service>(env, handle, kAssociation);
    if (!association)
        return JNI_FALSE;
    // Just the low eight bits of the Java int reach the association, so 1 stays 1, 257 also
    // selects 1, and -1 becomes 255. A caller has to keep the ID within 0 to 255 itself.
    return association->SetCurrentPresentationContextID(static_cast<unsigned char>(id & 0xFF)) ? JNI_TRUE
                                                                                                : JNI_FALSE;
}

// The ID as 0 to 255, as the other context natives give it (IDs above 128 are not turned negative).
JNIEXPORT jint JNICALL Java_com_quorin_dicomproxy_PDU_1ServiceProxy_NativeGetCurrentPresentationContextID(
    JNIEnv* env, jclass, jlong handle) {
    HeldObject<PDU_Service> association = Required<PDU_Service>(env, handle, kAssociation);
    // DICOM context IDs are odd numbers from 1 to 255, so 0 cannot be mistaken for a real context.
    if (!association)
        return 0;
    return static_cast<jint>(association->GetCurrentPresentationContextID());
}

JNIEXPORT jint JNICALL Java_com_quorin_dicomproxy_PDU_1ServiceProxy_NativeGetBestPresentationContextID(
    JNIEnv* env, jclass, jlong handle, jstring abstractSyntax, jstring transferSyntax) {
    HeldObject<PDU_Service> association = Required<PDU_Service>(env, handle, kAssociation);
    if (!association)
        return 0;
    JavaUTF abstractText(env, abstractSyntax);
    JavaUTF transferText(env, transferSyntax);
    return Quiet<jint>(0, [&]() -> jint {
        // The same lookup, with the same third argument, that CStorePendingObject uses to choose
        // its context. The result is only read and never deleted here, and the ID is copied out
        // while the association is still held. A null result, meaning that no context fits,
        // becomes 0.
        const UsablePresentationContext* context =
            association->GetBestPresentationContext(abstractText.Text(), transferText.Text(), true);
        return context ? static_cast<jint>(context->GetPresentationContextID()) : 0;
    });
}

JNIEXPORT jint JNICALL Java_com_quorin_dicomproxy_PDU_1ServiceProxy_NativeGetProposedPresentationContextCount(
    JNIEnv* env, jclass, jlong handle) {
    HeldObject<PDU_Service> association = Required<PDU_Service>(env, handle, kAssociation);
    // A count of 0 stands both for an empty proposal list and for a handle that did not resolve.
    return association ? static_cast<jint>(association->GetProposedPresentationContextCount()) : 0;
}

JNIEXPORT void JNICALL Java_com_quorin_dicomproxy_PDU_1ServiceProxy_NativeClearProposedPresentationContexts(
    JNIEnv* env, jclass, jlong handle) {
    HeldObject<PDU_Service> association = Required<PDU_Service>(env, handle, kAssociation);
    if (association)
        association->ClearProposedPresentationContexts();
}

JNIEXPORT void JNICALL Java_com_quorin_dicomproxy_PDU_1ServiceProxy_NativeGetUsablePresentationContexts(
    JNIEnv* env, jclass, jlong handle, jobject ids, jobject abstractSyntaxes, jobject transferSyntaxes) {
    HeldObject<PDU_Service> association = Required<PDU_Service>(env, handle, kAssociation);
    if (!association)
        return;
    // A null ids list gives a null class and so ends in the exception below. The other two lists
    // are optional, but ids is required because its class supplies the append method used for all
    // three.
    jclass listClass = ids ? env->GetObjectClass(ids) : nullptr;
    if (!listClass) {
        throwJavaExceptionWithFallback(
            env, kRuntimeException,
            "PDU_ServiceProxy::NativeGetUsablePresentationContexts: can't find class for ArrayList");
        return;
    }
    // The lists must have a void append(Object). A java.util.ArrayList offers add instead and
    // would fail here, whatever the message text suggests.
    jmethodID append = env->GetMethodID(listClass, "append", "(Ljava/lang/Object;)V");
    if (!append) {
        // A failed lookup leaves NoSuchMethodError pending, and JNI forbids most calls in that
        // state, so it is cleared before the replacement is thrown.
        env->ExceptionClear();
        throwJavaExceptionWithFallback(
            env, kRuntimeException,
            "PDU_ServiceProxy::NativeGetUsablePresentationContexts: can't find ArrayList.append(Object) method");
        return;
    }
    jclass integerClass = env->FindClass("java/lang/Integer");
    jmethodID integerConstructor = integerClass ? env->GetMethodID(integerClass, "<init>", "(I)V") : nullptr;
    // One test covers both failures, since the constructor stays null when the class was not
    // found.
    if (!integerConstructor) {
        env->ExceptionClear();
        throwJavaExceptionWithFallback(env, kRuntimeException,
                                       "PDU_ServiceProxy::NativeGetUsablePresentationContexts: can't find class or "
                                       "ctor method for java/lang/Integer");
        return;
    }
    // The method belongs to the first list's class: a list of another class is left alone rather than
    // called with it.
    const bool abstractUsable = abstractSyntaxes && env->IsInstanceOf(abstractSyntaxes, listClass);
    // The null test has to come first: JNI's IsInstanceOf answers true for a null object, which
    // would otherwise reach CallVoidMethod.
    const bool transferUsable = transferSyntaxes && env->IsInstanceOf(transferSyntaxes, listClass);

    // Parallel lists: entry i of each describes the same context, and the loop below takes its
    // count from idList. The 64 is a starting capacity, not a limit.
    RWTValOrderedVector<RWInteger> idList(64);
    RWTValOrderedVector<RWCString> abstractList(64);
    RWTValOrderedVector<RWCString> transferList(64);
    try {
        association->GetUsablePresentationContexts(idList, abstractList, transferList);
    } catch (...) {
        // Nothing has been appended yet, so the Java lists stay as they came and no exception is
        // raised for this failure.
        return;
    }
    // Appends one object to a list; false when the VM failed (its exception is then pending).
    auto appendTo = [&](jobject list, jobject value) {
        if (!value)
            return false;
        env->CallVoidMethod(list, append, value);
        // Local references otherwise pile up until the native returns: 100 contexts with three
        // lists would leave 300, while JNI guarantees room for only 16. Deleting one is allowed
        // even while an exception from append is pending, so the check can follow it.
        env->DeleteLocalRef(value);
        return !env->ExceptionCheck();
    };
    // A failure stops the copy at once with the exception pending, and entries already appended
    // stay. If the abstract syntax fails at i = 2, ids holds three new entries and the other lists
    // two each.
    for (size_t i = 0; i < idList.entries(); ++i) {
        if (!appendTo(ids, env->NewObject(integerClass, integerConstructor,
                                          static_cast<jint>(static_cast<int>(idList[i])))))
            return;
        if (abstractUsable && !appendTo(abstractSyntaxes, ToJavaString(env, abstractList[i])))
            return;
        if (transferUsable && !appendTo(transferSyntaxes, ToJavaString(env, transferList[i])))
            return;
    }
}

} // extern "C"
