// The natives of com.quorin.dicomproxy.DICOMObjectProxy over one object's elements.

#include <memory>
#include <vector>

#include "com_quorin_dicomproxy_DICOMObjectProxy.h"
#include "tagbridge/src/BridgeDataDictionary.h"
#include "tagbridge/src/BridgeElements.h"
#include "tagbridge/src/BridgeSupport.h"
#include "tagbridge/src/PendingPixelStream.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MDDEntry.h"
#include "tagcore/element/VR.h"

using namespace tagbridge;

namespace {

// Java calls come in with an object as a numeric handle, which Required turns into a held object,
// or nativeFreeInstance checks against HandleRegistry itself, before an element is read, lent,
// replaced or removed. Ownership is the state the calls share: an element is owned either by Java
// or by the object that contains it, and Adopted, HandBack and HandOut move it between the two.
// Element and sequence getters lend handles to parts of an object rather than copies. Private
// elements are first resolved from creator text to a group or block. The element listing instead
// builds plain Java objects recursively, one locked object per level.
const char* const kObject = "DICOMObject";
const char* const kElement = "VR";
const char* const kInvalidObject = "DICOMObject handle is invalid";
// The objects nativeFreeInstance frees: those made for Java.
const unsigned kFreedKinds = HandleRegistry::DataObject | HandleRegistry::CommandObject;
// The group argument of the toolkit's private lookups for the viewer's own creator.
const unsigned short kQuorinGroup = 0x0023;

// The element of a dictionary keyword in the object, or null.
VR* ElementByName(DICOMObject& object, const RWCString& name) {
    // The keyword is looked up in the object's own dictionary, not in a shared one, and the tag
    // found there is then used for an ordinary tag lookup. Null therefore has two causes that
    // callers can't tell apart: an unknown keyword, or a known one whose element is absent.
    const MDDEntry* entry = object.GetDataDictionary().Find(name, RWCString());
    return entry ? object.GetVR(entry->GetGroup(), entry->GetElement()) : nullptr;
}

// The group of a creator's private dictionary, the group the private lookups by element byte look in.
unsigned short PrivateGroupOf(const DICOMObject& object, const RWCString& creator) {
    // The result stays an int so that zero or a negative value can mean that no group is known. A
    // result of 0x0019 is returned as 0x0019, while 0 or -1 falls back to 0x0023.
    int group = object.GetDataDictionary().GetPrivateBlockGroup(creator);
    return group > 0 ? static_cast<unsigned short>(group) : kQuorinGroup;
}

// The found flag decides, not the text, so an element that is present but empty is kept apart from
// a missing one, which gives null.
jstring StringOrNull(JNIEnv* env, int found, const RWCString& text) { return found ? ToJavaString(env, text) : nullptr; }

// The handle of the element that lookup finds in the object (0 for none), lent to Java: a part of the object,
// valid while the element is in it. An object freed by another thread meanwhile lends nothing: "DICOMObject
// handle is invalid" is thrown.
template <class Lookup>
jlong Lent(JNIEnv* env, DICOMObject& object, Lookup&& lookup) {
    VR* element = nullptr;
    // The lookup is passed in unevaluated so that LendVR runs it as part of lending. Finding the
    // element beforehand would leave a gap in which another thread could remove it before it is
    // registered as lent. A lookup that finds nothing is no failure: element stays null and the
    // handle is 0.
    if (!object.LendVR(HandleRegistry::Element, lookup, element)) {
        throwDICOMProxyException(env, RWCString(kInvalidObject));
        return 0;
    }
    return ToHandle(element);
}

// Whether the object may take the element: only one that Java owns (made in Java, or handed back) becomes the
// object's; an element of any object stays where it is, with "VR belongs to a DICOM object already" thrown. An
// object freed by another thread meanwhile takes nothing ("DICOMObject handle is invalid").
bool Adopted(JNIEnv* env, const DICOMObject& object, VR* element) {
    // After a true result the registry counts the element as the object's, although it has not
    // been put in yet. The caller must then either insert it or return it with HandOut; otherwise
    // neither side would hold it properly.
    if (HandleRegistry::Adopt(element, HandleRegistry::Element, &object))
        return true;
    // Adopt reports its refusals with a single false, so the registry is asked again whether the
    // object still exists. If it does, the element was the obstacle; if not, the object was.
    throwDICOMProxyException(env, RWCString(HandleRegistry::Has(&object, HandleKinds<DICOMObject>())
                                                ? "VR belongs to a DICOM object already"
                                                : kInvalidObject));
    return false;
}

// The creator's block for a private element of the object: the one it has (in 0x0023 for the viewer's own
// creator, else in the element's group), or a new one in the element's group with its creator element (typed
// through the bridge's dictionary) pushed into the object, at allocated. Null when no block can be had.
const MAttributeTag* FindOrAllocateBlock(DICOMObject& object, const RWCString& creator, const VR& element,
                                         MAttributeTag& allocated) {
    InstanceSpecificDataDictionary& dictionary = object.GetDataDictionary();
    // The creator text alone selects the group searched. For "QUORIN0" an element in group 0x0019
    // is still looked up in 0x0023; for another creator the same element is looked up in 0x0019.
    unsigned short lookupGroup = creator == "QUORIN0" ? kQuorinGroup : element.GetGroup();
    if (const MAttributeTag* block = dictionary.FindPrivateAllocation(creator, lookupGroup))
        return block;
    // The tag in allocated is both input and output: it arrives with the element's group and is
    // used below as the tag of the new creator element. The returned pointer may refer to it, so
    // it must outlive the caller's use of the block.
    if (!dictionary.GetPrivateAllocation(creator, allocated))
        return nullptr;
    // The unique_ptr owns the creator element while its data and type are set, so an exception in
    // either step frees it. Ownership passes on at the push.
    std::unique_ptr<VR> creatorElement(new VR(allocated.GetGroup(), allocated.GetElement(), object.GetEndian()));
    creatorElement->SetData(reinterpret_cast<const unsigned char*>(creator.data()),
                            static_cast<unsigned int>(creator.length()), ' ');
    gBridgeDataDictionary.TypeVR(*creatorElement);
    object.Push(creatorElement.release());
    return &allocated;
}

// An element an object gave up: Java's to free when it holds a handle of it (the object no longer frees it),
// also when the object was freed by another thread meanwhile.
void HandBack(VR* removed) {
    // An element that was never lent has no Java holder, so its registration is left alone. Null,
    // the result of removing an absent element, is accepted and does nothing.
    if (removed && removed->IsHandedOut())
        removed->HandOut(HandleRegistry::Element);
}

} // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeFreeInstance(JNIEnv* env, jclass, jlong handle,
                                                                                          jlongArray pending) {
    // A zero handle means there is nothing to free: the answer is false, with no exception. A
    // nonzero handle that isn't registered does throw.
    if (handle == 0)
        return JNI_FALSE;
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception while freeing a DICOM object", [&]() -> jboolean {
        // Only an object made for Java is freed by it: a sequence item goes with its sequence.
        const void* object = FromHandle<const void>(handle);
        // The pointer is looked up as a bare address and not dereferenced, so a stale handle can
        // be rejected. Checking here, before the pending stream is touched, keeps a bad object
        // handle from consuming a stream.
        if (!HandleRegistry::Has(object, kFreedKinds)) {
            throwDICOMProxyException(env, RWCString(kInvalidObject));
            return JNI_FALSE;
        }
        jlong handles[3];
        PendingPixelStream::FromJava(env, pending, handles);
        bool valid = false;
        // Two results come back: valid tells whether the three handles are acceptable, and the
        // hold tells whether there is a stream at all. Valid with an empty hold is the ordinary
        // case of an object without pending pixels, and goes straight on to the free.
        const HandleRegistry::Hold stream = PendingPixelStream::Find(handles, valid);
        if (!valid) {
            throwDICOMProxyException(env, RWCString(PendingPixelStream::kInvalid));
            return JNI_FALSE;
        }
        if (stream) {
            // The stream is consumed before the object goes. The Java array is then zeroed so that
            // the caller's copy no longer names a stream that has been used up.
            PendingPixelStream::Consume(stream);
            const jlong zeros[3] = {0, 0, 0};
            env->SetLongArrayRegion(pending, 0, 3, zeros);
        }
        // Another thread may have freed it meanwhile. Calls that hold it finish first; it goes after them.
        if (!HandleRegistry::Free(object, kFreedKinds)) {
            throwDICOMProxyException(env, RWCString(kInvalidObject));
            return JNI_FALSE;
        }
        return JNI_TRUE;
    });
}

JNIEXPORT void JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeReplaceVR(JNIEnv* env, jclass, jlong handle,
                                                                                   jlong element) {
    GuardedVoid(env, "Unknown exception in nativeReplaceVR", [&]() {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        // The element is resolved only once the object is held, so a bad object handle ends the
        // call with the object's error and the element handle isn't examined.
        HeldObject<VR> vr = object ? Required<VR>(env, element, kElement) : HeldObject<VR>();
        // An element the object holds already (a lent handle) stays where it is.
        if (!vr || object->GetVR(vr->GetGroup(), vr->GetElement()) == vr.get() || !Adopted(env, *object, vr.get()))
            return;
        // An element made in Java without a type takes the one the object's dictionary gives its tag.
        if (vr->GetTypeCode() == 0)
            object->GetDataDictionary().TypeVR(*vr);
        // Adoption has to come before this step: from here on the object is responsible for the
        // element, and Java's handle is merely a lent one.
        object->ReplaceVR(vr.get());
    });
}

JNIEXPORT void JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeRemoveVR(JNIEnv* env, jclass, jlong handle,
                                                                                  jlong element) {
    GuardedVoid(env, "Unknown exception in nativeRemoveVR", [&]() {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        HeldObject<VR> vr = object ? Required<VR>(env, element, kElement) : HeldObject<VR>();
        // The element handle supplies just the tag; what gets removed is whatever the object holds
        // under that group and element. HandBack then makes the removed element Java's if a handle
        // to it is out, since the object won't free it any more.
        if (vr)
            HandBack(object->RemoveVR(vr->GetGroup(), vr->GetElement()));
    });
}

JNIEXPORT void JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeRemovePrivateVR(JNIEnv* env, jclass, jlong handle,
                                                                                         jlong element, jstring creator) {
    JavaUTF creatorText(env, creator);
    GuardedVoid(env, "Unknown exception in nativeRemovePrivateVR", [&]() {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        HeldObject<VR> vr = object ? Required<VR>(env, element, kElement) : HeldObject<VR>();
        // A null creator makes the call do nothing; it isn't reported as an error.
        if (!vr || creatorText.IsNull())
            return;
        RWCString text = creatorText.Text();
        // The element number is searched within the creator's block, in the group that
        // PrivateGroupOf picks. The group of the element passed in plays no part here, unlike in
        // nativeRemoveVR.
        HandBack(object->RemoveVR(text, vr->GetElement(), PrivateGroupOf(*object, text)));
    });
}

JNIEXPORT void JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeReplacePrivateVR(JNIEnv* env, jclass,
                                                                                          jlong handle, jlong element,
                                                                                          jstring creator) {
    JavaUTF creatorText(env, creator);
    GuardedVoid(env, "Unknown exception in nativeReplacePrivateVR", [&]() {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        HeldObject<VR> vr = object ? Required<VR>(env, element, kElement) : HeldObject<VR>();
        if (!vr || creatorText.IsNull())
            return;
        // Only an element Java owns may be renumbered and put in; it is Java's again when it cannot go in.
        if (!Adopted(env, *object, vr.get()))
            return;
        RWCString text = creatorText.Text();
        InstanceSpecificDataDictionary& dictionary = object->GetDataDictionary();
        // Declared here and not in the helper because block may point to it until the element has
        // been renumbered. It starts at the element's group and 0x0010, the first element number
        // DICOM reserves for private creators.
        MAttributeTag allocated(vr->GetGroup(), 0x0010);
        const MAttributeTag* block = nullptr;
        try {
            // The element is already adopted but not yet in the object, so an exception at this
            // point must undo the adoption. HandOut makes it Java's again before the exception
            // travels on to the guard; without that Java could no longer free it.
            block = FindOrAllocateBlock(*object, text, *vr, allocated);
        } catch (...) {
            vr->HandOut(HandleRegistry::Element);
            throw;
        }
        // Same undoing as for an exception, and again before the throw, so that Java can still
        // free or reuse the element after the error.
        if (!block) {
            vr->HandOut(HandleRegistry::Element);
            throwDICOMProxyException(env, RWCString("No private allocation found"));
            return;
        }
        // The block number becomes the high byte and the element keeps its own low byte. With a
        // block at 0x0011, an element given as 0x1005 becomes (0x11 << 8) | 0x05 = 0x1105. The
        // group is left unchanged.
        vr->SetElement(static_cast<unsigned short>((block->GetElement() << 8) | (vr->GetElement() & 0xFF)));
        // Typing comes after the renumbering because the dictionary goes by the tag, and the old
        // number could belong to another creator's block. A type that was set in Java is kept.
        if (vr->GetTypeCode() == 0)
            dictionary.TypeVR(*vr);
        object->ReplaceVR(vr.get());
    });
}

JNIEXPORT jint JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeRemoveGroup(JNIEnv* env, jclass, jlong handle,
                                                                                     jint group) {
    return Guarded<jint>(env, 0, "Unknown exception in nativeRemoveGroup", [&]() -> jint {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        // The group is cut to its low 16 bits, so 0x10023 would act on group 0x0023. An object
        // that can't be resolved gives 0.
        return object ? object->RemoveGroup(static_cast<unsigned short>(group)) : 0;
    });
}

JNIEXPORT jlong JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetVR(JNIEnv* env, jclass, jlong handle, jint group,
                                                                                jint element) {
    return Guarded<jlong>(env, 0, "Unknown exception in nativeGetVR", [&]() -> jlong {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object)
            return 0;
        // The tag lookup runs inside Lent, and the handle returned is to the object's own element,
        // not a copy. An absent element gives 0 without an exception.
        return Lent(env, *object, [&] {
            return object->GetVR(static_cast<unsigned short>(group), static_cast<unsigned short>(element));
        });
    });
}

JNIEXPORT jlong JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetPrivateVR(JNIEnv* env, jclass, jlong handle,
                                                                                       jstring creator, jint element) {
    JavaUTF creatorText(env, creator);
    return Guarded<jlong>(env, 0, "Unknown exception in nativeGetPrivateVR", [&]() -> jlong {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || creatorText.IsNull())
            return 0;
        RWCString text = creatorText.Text();
        // The creator's group is worked out inside the lookup too, so the dictionary and the
        // element are read in the same step as the lending.
        return Lent(env, *object, [&] {
            return object->GetVR(text, static_cast<unsigned short>(element), PrivateGroupOf(*object, text));
        });
    });
}

JNIEXPORT jlong JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetVRByAttributeName(JNIEnv* env, jclass,
                                                                                               jlong handle, jstring name) {
    // A zero handle is answered with 0 before Required sees it, so it raises no error here, unlike
    // in nativeGetVR.
    if (handle == 0)
        return 0;
    JavaUTF nameText(env, name);
    return Guarded<jlong>(env, 0, "Unknown exception in nativeGetVRByAttributeName", [&]() -> jlong {
        if (nameText.IsNull())
            return 0;
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        return object ? Lent(env, *object, [&] { return ElementByName(*object, nameText.Text()); }) : 0;
    });
}

JNIEXPORT jint JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetVRGroup(JNIEnv* env, jclass, jlong handle,
                                                                                    jlong element) {
    HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
    HeldObject<VR> vr = object ? Required<VR>(env, element, kElement) : HeldObject<VR>();
    // The 0 returned on failure is also the group number of DICOM command elements, so the number
    // alone doesn't prove that the element was found.
    return vr ? static_cast<jint>(vr->GetGroup()) : 0;
}

JNIEXPORT jstring JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetVRType(JNIEnv* env, jclass, jlong handle,
                                                                                      jlong element) {
    return Guarded<jstring>(env, nullptr, "Unknown exception in nativeGetVRType", [&]() -> jstring {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        // A zero element handle, which is what the getters return for an absent element, gives
        // null quietly instead of reaching Required. Java can thus pass a lookup result straight
        // in.
        if (!object || element == 0)
            return nullptr;
        HeldObject<VR> vr = Required<VR>(env, element, kElement);
        // The numeric type code is turned into its text form, so Java needs no table of codes.
        return vr ? ToJavaString(env, MDDEntry::UShortToTypeString(vr->GetTypeCode())) : nullptr;
    });
}

JNIEXPORT jint JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetEndian(JNIEnv* env, jclass, jlong handle) {
    HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
    return object ? static_cast<jint>(object->GetEndian()) : 0;
}

JNIEXPORT jstring JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetString(JNIEnv* env, jclass, jlong handle,
                                                                                      jint group, jint element) {
    return Guarded<jstring>(env, nullptr, "Unknown exception in nativeGetString", [&]() -> jstring {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object)
            return nullptr;
        RWCString text;
        // Both numbers are narrowed to 16 bits, the width of a DICOM tag half. The text is
        // meaningful only when found is nonzero.
        int found = object->GetString(static_cast<unsigned short>(group), static_cast<unsigned short>(element), text);
        return StringOrNull(env, found, text);
    });
}

JNIEXPORT jstring JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetPrivateString(JNIEnv* env, jclass,
                                                                                             jlong handle, jstring creator,
                                                                                             jint element) {
    JavaUTF creatorText(env, creator);
    return Guarded<jstring>(env, nullptr, "Unknown exception in nativeGetPrivateString", [&]() -> jstring {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || creatorText.IsNull())
            return nullptr;
        RWCString creatorValue = creatorText.Text();
        RWCString text;
        // Follows the same group choice as nativeGetPrivateVR, so the same creator and element
        // number address the same element through either call.
        int found = object->GetString(creatorValue, static_cast<unsigned short>(element), text,
                                      PrivateGroupOf(*object, creatorValue));
        return StringOrNull(env, found, text);
    });
}

JNIEXPORT jstring JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetStringAttribute(JNIEnv* env, jclass,
                                                                                               jlong handle, jstring name) {
    JavaUTF nameText(env, name);
    return Guarded<jstring>(env, nullptr, "Unknown exception in nativeGetStringAttribute", [&]() -> jstring {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || nameText.IsNull())
            return nullptr;
        RWCString text;
        // The name is resolved by GetString itself, not through ElementByName, and a zero result
        // gives null.
        if (!object->GetString(nameText.Text(), text))
            return nullptr;
        // Text of up to 1023 characters passes unchanged; a text of 1500 is cut to its first 1023.
        // The other string getters here set no such limit, so long values can differ between them.
        if (text.length() > 1023)
            text = RWCString(text.data(), 1023);
        return ToJavaString(env, text);
    });
}

JNIEXPORT jstring JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetPrivateStringAttribute(
    JNIEnv* env, jclass, jlong handle, jstring creator, jstring name) {
    JavaUTF creatorText(env, creator);
    JavaUTF nameText(env, name);
    return Guarded<jstring>(env, nullptr, "Unknown exception in nativeGetPrivateStringAttribute", [&]() -> jstring {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || creatorText.IsNull() || nameText.IsNull())
            return nullptr;
        RWCString text;
        // Here both creator and name are text, and no group is passed: the lookup by name doesn't
        // go through PrivateGroupOf.
        int found = object->GetString(creatorText.Text(), nameText.Text(), text);
        return StringOrNull(env, found, text);
    });
}

JNIEXPORT jint JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetUINT16(JNIEnv* env, jclass, jlong handle,
                                                                                   jint group, jint element) {
    return Guarded<jint>(env, 0, "Unknown exception in nativeGetUINT16", [&]() -> jint {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object)
            return 0;
        // The result of GetUINT16 is not checked, so the starting 0 is what Java gets when nothing
        // is written, the same as a stored 0. Widening from unsigned keeps large values positive:
        // 0xFFFF arrives as 65535, not -1.
        unsigned short value = 0;
        object->GetUINT16(static_cast<unsigned short>(group), static_cast<unsigned short>(element), value);
        return static_cast<jint>(value);
    });
}

JNIEXPORT jint JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeApplyModifications(JNIEnv* env, jclass,
                                                                                            jlong handle,
                                                                                            jobjectArray modifications) {
    return Guarded<jint>(env, 0, "Unknown exception while applying modifications", [&]() -> jint {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        // The object stays held for the whole batch, and the helper's result is passed on as it
        // is; 0 is also the answer when the object can't be resolved.
        return object ? ApplyModifications(env, *object, modifications) : 0;
    });
}

} // extern "C"

namespace {

// The elements of an object as DICOMElement objects in tag order; after a sequence with items, a list of
// one list per item. Null when the list cannot be made. Each level keeps its local references in a frame
// of its own, so that deep nesting never exhausts them.
jobject BuildElementList(JNIEnv* env, DICOMObject& object, int depth);

// Does the work for one level and recurses through BuildElementList, never directly. It relies on
// that caller for the lock on the object and for the local frame, which is why the class
// references found here are not deleted one by one.
jobject BuildElementListInFrame(JNIEnv* env, DICOMObject& object, int depth) {
    jclass listClass = env->FindClass("java/util/LinkedList");
    // Failing to find or create the list clears the Java exception, so the caller sees a plain
    // null and can carry on without this level.
    if (!listClass) {
        env->ExceptionClear();
        return nullptr;
    }
    jmethodID constructor = env->GetMethodID(listClass, "<init>", "()V");
    jobject list = constructor ? env->NewObject(listClass, constructor) : nullptr;
    if (!list) {
        env->ExceptionClear();
        return nullptr;
    }
    jmethodID add = env->GetMethodID(listClass, "add", "(Ljava/lang/Object;)Z");
    jclass elementClass = add ? env->FindClass("com/quorin/dicomproxy/DICOMElement") : nullptr;
    // Without the add method or the element class nothing can be filled in, so the list is
    // returned empty, with the exception cleared.
    if (!add || !elementClass) {
        env->ExceptionClear();
        return list;
    }
    // The object's one iterator walks this level; the items below are other objects with iterators of
    // their own.
    DICOMObjectIterator& iterator = object.GetIterator(static_cast<GroupLengthEncodingType>(3));
    // The exception check belongs to the loop condition because most JNI calls are not allowed
    // while a Java exception is pending.
    for (VR* element = iterator.First(); element && !env->ExceptionCheck(); element = iterator.Next()) {
        jobject made = MakeDICOMElement(env, *element, elementClass, object.GetDataDictionary());
        // An element that can't be turned into a Java object is skipped along with any items below
        // it, and the rest of the level is still listed.
        if (!made) {
            env->ExceptionClear();
            continue;
        }
        env->CallBooleanMethod(list, add, made);
        // Released at once so that the number of live references doesn't grow with the number of
        // elements; the frame was requested for just 16.
        env->DeleteLocalRef(made);
        if (env->ExceptionCheck())
            break;
        // The nested list goes directly behind its sequence, as a separate entry. Elements A, S,
        // B, where S has two items, give A, S, [[item 1], [item 2]], B, so positions in the list
        // are not element indexes. A sequence whose array exists but has no entries is followed by
        // an empty list.
        SequenceVR* sequence = element->GetAsSequenceVR();
        if (!sequence || !sequence->GetSequenceArray())
            continue;
        jobject items = env->NewObject(listClass, constructor);
        // The exception is left pending on purpose of the check after the loop, which then turns
        // the whole level into null.
        if (!items)
            break;
        const RWTPtrOrderedVector<DICOMDataObject>& array = *sequence->GetSequenceArray();
        for (size_t i = 0; i < array.entries() && !env->ExceptionCheck(); ++i) {
            // Null entries are passed over without a placeholder, so later items move up: entries
            // X, null, Y give two lists.
            if (!array[i])
                continue;
            jobject itemList = BuildElementList(env, *array[i], depth + 1);
            // Null without a pending exception drops just this item. With one pending, as after
            // the depth limit, the check below stops the loop and the failure climbs through the
            // outer levels.
            if (itemList) {
                env->CallBooleanMethod(items, add, itemList);
                env->DeleteLocalRef(itemList);
            }
            if (env->ExceptionCheck())
                break;
        }
        env->CallBooleanMethod(list, add, items);
        env->DeleteLocalRef(items);
    }
    // A pending exception discards the partly filled list, so Java gets the exception rather than
    // a list that silently ends early.
    if (env->ExceptionCheck())
        return nullptr;
    return list;
}

// Wraps one level in a depth check, a local frame and the object's lock, in that order. Since the
// recursion happens inside the lock, the objects above stay locked while an item is being listed.
jobject BuildElementList(JNIEnv* env, DICOMObject& object, int depth) {
    // Counting starts at 0 for the top object, so depths 0 to 256 are listed and 257 throws. The
    // check comes before the frame is pushed, so there is nothing to undo, and it bounds the
    // native stack used by the recursion.
    if (depth > 256) {
        throwDICOMProxyException(env, RWCString("Sequences nested too deeply"));
        return nullptr;
    }
    if (env->PushLocalFrame(16) < 0)
        return nullptr;
    jobject list = nullptr;
    {
        // The local struct unlocks in its destructor, so the lock is released on a normal return
        // as well as when an exception passes through.
        object.Lock();
        struct Unlock {
            DICOMObject& o;
            ~Unlock() { o.Unlock(); }
        } unlock{object};
        try {
            list = BuildElementListInFrame(env, object, depth);
        } catch (...) {
            // JNI frames are not unwound by C++ exceptions, so this one is popped by hand before
            // rethrowing; otherwise later references would land in the wrong frame.
            env->PopLocalFrame(nullptr);
            throw;
        }
    }
    // Popping frees the references of this level but carries list over as a new reference in the
    // caller's frame. Returning the old one would hand out a dead reference. The lock is already
    // released here, as its scope has ended.
    return env->PopLocalFrame(list);
}

} // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetAllDICOMElements(JNIEnv* env, jclass,
                                                                                                jlong handle) {
    return Guarded<jobject>(env, nullptr, "Unknown exception in nativeGetAllDICOMElements", [&]() -> jobject {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object)
            return nullptr;
        return BuildElementList(env, *object, 0);
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetSequenceAttribute(JNIEnv* env, jclass,
                                                                                                      jlong handle,
                                                                                                      jstring name) {
    JavaUTF nameText(env, name);
    return Guarded<jobjectArray>(env, nullptr, "Unknown exception in nativeGetSequenceAttribute", [&]() -> jobjectArray {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || nameText.IsNull())
            return nullptr;
        // Lent while the object is locked; the Java objects are made after, without the lock.
        std::vector<DICOMDataObject*> items;
        // A false result means the object itself is gone. A name that leads to no items is not an
        // error and shows up as an empty vector.
        if (!object->LendItems(HandleRegistry::SequenceItem, [&] { return ElementByName(*object, nameText.Text()); },
                               items)) {
            throwDICOMProxyException(env, RWCString(kInvalidObject));
            return nullptr;
        }
        // Java gets null, not an array of length zero, when there are no items.
        if (items.empty())
            return nullptr;
        jclass proxyClass = env->FindClass("com/quorin/dicomproxy/DICOMDataObjectProxy");
        if (!proxyClass) {
            // The pending class-loading exception is cleared first, because the bridge's own
            // exception can't properly be raised on top of it.
            env->ExceptionClear();
            throwDICOMProxyException(env, RWCString("class com/quorin/dicomproxy/DICOMDataObjectProxy not found"));
            return nullptr;
        }
        jmethodID constructor = env->GetMethodID(proxyClass, "<init>", "(J)V");
        if (!constructor) {
            env->ExceptionClear();
            env->DeleteLocalRef(proxyClass);
            throwDICOMProxyException(env, RWCString("Ctor DICOMDataObjectProxy(long) not found in class "
                                                    "com/quorin/dicomproxy/DICOMDataObjectProxy"));
            return nullptr;
        }
        // If the array can't be created, result is null, the loop is skipped and null is returned
        // with the JNI exception still pending.
        jobjectArray result = env->NewObjectArray(static_cast<jsize>(items.size()), proxyClass, nullptr);
        for (size_t i = 0; result && i < items.size(); ++i) {
            // The proxy wraps a handle to the item inside its sequence, so it is lent and not a
            // copy. Since sequence items are not among kFreedKinds, nativeFreeInstance refuses
            // such a handle.
            jobject proxy = env->NewObject(proxyClass, constructor, ToHandle(items[i]));
            // One failed proxy gives up the whole array, so Java never receives an array with
            // gaps. Setting result to null also makes the return value agree with the exception.
            if (!proxy) {
                env->ExceptionClear();
                env->DeleteLocalRef(result);
                result = nullptr;
                throwDICOMProxyException(env, RWCString("Object creation failed using Ctor DICOMDataObjectProxy(long) not "
                                                        "found in class com/quorin/dicomproxy/DICOMObjectProxy"));
                break;
            }
            env->SetObjectArrayElement(result, static_cast<jsize>(i), proxy);
            // The array keeps the proxy alive, so the local reference can go at once; a long
            // sequence would otherwise pile up one per item.
            env->DeleteLocalRef(proxy);
        }
        env->DeleteLocalRef(proxyClass);
        return result;
    });
}

} // extern "C"
