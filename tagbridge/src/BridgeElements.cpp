/*
 * Turns toolkit elements into Java objects and applies attribute changes requested from Java to a
 * DICOM object. A change runs in stages: the Java array is copied into plain entries, the entries
 * are checked for refused groups, and then each is typed from the dictionary, mapped to a value
 * kind, built as a new element and put into the object. The value kind links these stages, since
 * it decides both whether an entry can be set and how its text is parsed. On the change path Java
 * failures stay pending for the caller, while typing and lookup failures travel as C++ exceptions.
 */
#include "tagbridge/src/BridgeElements.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "mediaindex/logbridge/JniLocalRef.h"
#include "tagbridge/src/BridgeSupport.h"
#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MDDEntry.h"
#include "tagcore/dictionary/MPrivateDataDictionary.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/DICOMObjectDumper.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/VRAttributeNotFoundException.h"
#include "tagcore/foundation/VRTypingError.h"

namespace tagbridge {

namespace {

// Has to be constexpr, because the results serve as case labels below.
constexpr unsigned short Code(char a, char b) { return VR::MakeTypeCode(a, b); }

using LocalRef = JniLocalRef;

} // namespace

// The numbers returned here are matched again in MakeModifiedElement and ApplyModifications. A new
// settable kind needs a case in MakeModifiedElement too, or its entries are skipped without an
// element being made.
int GetModificationValueKind(unsigned short typeCode) {
    switch (typeCode) {
    case Code('U', 'S'):
    case Code('A', 'T'):
        return 10;
    case Code('S', 'S'):
        return 20;
    case Code('U', 'L'):
        return 30;
    case Code('S', 'L'):
        return 40;
    case Code('F', 'L'):
        return 50;
    case Code('F', 'D'):
        return 60;
    case Code('A', 'E'):
    case Code('A', 'S'):
    case Code('C', 'S'):
    case Code('D', 'A'):
    case Code('D', 'S'):
    case Code('D', 'T'):
    case Code('I', 'S'):
    case Code('L', 'O'):
    case Code('L', 'T'):
    case Code('P', 'N'):
    case Code('S', 'H'):
    case Code('S', 'T'):
    case Code('T', 'M'):
    case Code('U', 'T'):
        return 70;
    case Code('U', 'I'):
        return 75;
    case Code('O', 'B'):
    case Code('O', 'F'):
    case Code('O', 'W'):
    case Code('U', 'N'):
        return 80;
    // Type code 0, an element the dictionary could not type, also ends here and so cannot be set.
    default:
        return 0;
    }
}

RWCString ValueText(VR& element) {
    std::ostringstream text;
    {
        // The inner block destroys the dumper and the log stream before the text is read, so
        // whatever they still write on destruction is included.
        LogStream log(text);
        DICOMObjectDumper dumper(log);
        // An undefined length is a marker and not a byte count, so it must not reach the dumper as
        // a size.
        unsigned int length = element.GetLength() == VR::UndefinedLength ? 0 : element.GetLength();
        const unsigned char* data = element.GetData();
        dumper.PrintData(data ? length : 0, data, element.GetTypeCode(), element.GetDataEndian(), 1);
    }
    // Binding the temporary to a const reference keeps the string alive until the return value has
    // been built from it.
    const std::string& made = text.str();
    return RWCString(made.data(), made.size());
}

// A missing class or constructor is cleared and reported as null alone. Later failures return null
// without clearing, so a Java exception may still be pending when the caller sees null.
jobject MakeDICOMElement(JNIEnv* env, VR& element, jclass elementClass, const InstanceSpecificDataDictionary& dictionary) {
    jclass lookedUp = nullptr;
    if (!elementClass) {
        lookedUp = env->FindClass("com/quorin/dicomproxy/DICOMElement");
        if (!lookedUp) {
            env->ExceptionClear();
            return nullptr;
        }
        elementClass = lookedUp;
    }
    // Holds only the class found here; a class passed in stays the caller's reference and is not
    // released.
    LocalRef lookedUpRef(env, lookedUp);
    jmethodID constructor = env->GetMethodID(elementClass, "<init>", "(Ljava/lang/String;Ljava/lang/String;[BIII)V");
    if (!constructor) {
        env->ExceptionClear();
        return nullptr;
    }

    const MDDEntry* entry = dictionary.Find(MAttributeTag(element.GetGroup(), element.GetElement()));
    unsigned short code = element.GetTypeCode();
    if (entry && (code == 0 || code == Code('U', 'N')))
        code = MDDEntry::ValueTypeToUShort(entry->GetType());
    RWCString description = (entry && code != 0) ? entry->Description() : RWCString("??");
    RWCString value = ValueText(element);

    unsigned int length = element.GetLength() == VR::UndefinedLength ? 0 : element.GetLength();
    if (!element.GetData())
        length = 0;

    LocalRef descriptionText(env, ToJavaString(env, description));
    if (!descriptionText.get())
        return nullptr;
    LocalRef valueText(env, ToJavaString(env, value));
    if (!valueText.get())
        return nullptr;
    // Made for length 0 as well, so Java receives an empty array rather than null when there are
    // no value bytes.
    LocalRef bytes(env, env->NewByteArray(static_cast<jsize>(length)));
    if (!bytes.get())
        return nullptr;
    if (length)
        env->SetByteArrayRegion(static_cast<jbyteArray>(bytes.get()), 0, static_cast<jsize>(length),
                                reinterpret_cast<const jbyte*>(element.GetData()));
    // The three ints share one Java type, so the signature cannot catch a swap: byte order, group,
    // element must stay in this order.
    return env->NewObject(elementClass, constructor, descriptionText.get(), valueText.get(), bytes.get(),
                          static_cast<jint>(element.GetDataEndian()), static_cast<jint>(element.GetGroup()),
                          static_cast<jint>(element.GetElement()));
}

namespace {

// The getters of DICOMAttributeModification.
struct ModificationMethods {
    jmethodID creator = nullptr;
    jmethodID group = nullptr;
    jmethodID element = nullptr;
    jmethodID policy = nullptr;
    jmethodID value = nullptr;

    // Each lookup runs only if the one before it succeeded, because JNI does not allow further
    // lookups with an exception pending. A non-null last ID therefore proves that all of them were
    // found. On false the exception is left for the caller to clear.
    bool Load(JNIEnv* env) {
        LocalRef type(env, env->FindClass("com/quorin/dicomproxy/DICOMAttributeModification"));
        if (!type.get())
            return false;
        jclass c = static_cast<jclass>(type.get());
        creator = env->GetMethodID(c, "getPrivateCreatorID", "()Ljava/lang/String;");
        group = creator ? env->GetMethodID(c, "getGroup", "()I") : nullptr;
        element = group ? env->GetMethodID(c, "getElement", "()I") : nullptr;
        policy = element ? env->GetMethodID(c, "getModificationPolicy", "()I") : nullptr;
        value = policy ? env->GetMethodID(c, "getNewValue", "()Ljava/lang/String;") : nullptr;
        return value != nullptr;
    }
};

// An element of a number type made from its bytes in the object's byte order, typed from the entry or the
// dictionary; a dictionary type that is neither the number's type nor UN is refused with VRTypingError.
VR* MakeNumber(const InstanceSpecificDataDictionary& dictionary, const MDDEntry* entry, unsigned short group,
               unsigned short element, TCEndian::EndianType endian, const void* hostValue, unsigned int width,
               unsigned short type, const char* typeName) {
    // Owned here until the end, so the element is freed when the type check below throws.
    std::unique_ptr<VR> made(new VR(group, element, endian));
    if (entry)
        entry->SetVRType(*made);
    else
        dictionary.TypeVR(*made);
    // UN is accepted because it makes no claim about the value's format; any other mismatch would
    // store bytes that readers of the element would decode as something else.
    if (made->GetTypeCode() != type && made->GetTypeCode() != Code('U', 'N'))
        throw VRTypingError("ApplyModifications", group, element, RWCString(typeName), made->GetTypeCode());
    // Room for the widest number, a double; width must not exceed 8.
    unsigned char bytes[8];
    std::memcpy(bytes, hostValue, width);
    // The value arrives in the machine's byte order and is reversed when the object uses the other
    // one. For example, the short 258 is 02 01 on a little-endian machine and becomes 01 02 for a
    // big-endian object; a double takes four swaps.
    if (endian != TCEndian::itsNativeEndian) {
        for (unsigned int i = 0; i < width / 2; ++i) {
            unsigned char t = bytes[i];
            bytes[i] = bytes[width - 1 - i];
            bytes[width - 1 - i] = t;
        }
    }
    made->SetData(bytes, width, '\0');
    return made.release();
}

// The new element of a modification, or null for a value kind that cannot be set.
VR* MakeModifiedElement(const MVRFactory<VR>& factory, const InstanceSpecificDataDictionary& dictionary,
                        const MDDEntry* entry, unsigned short group, unsigned short element, int kind,
                        const char* value) {
    // The new element takes the byte order of the factory, which ApplyModifications builds from
    // the target object, so that its value bytes agree with that object.
    TCEndian::EndianType endian = factory.GetEndian();
    if (!value) {
        // No value given: the attribute is set empty, typed as the dictionary says.
        std::unique_ptr<VR> made(new VR(group, element, endian));
        // The entry is given for private elements only; standard ones are looked up in the
        // dictionary by their tag.
        if (entry)
            entry->SetVRType(*made);
        else
            dictionary.TypeVR(*made);
        return made.release();
    }
    const char* text = value;
    // Numbers are read as far as they parse: "12abc" gives 12, and an empty text gives 0, unlike a
    // null value, which gave an empty element above.
    switch (kind) {
    case 10:
        // The cast keeps the low 16 bits, so "70000" is stored as 4464.
        return factory.InternalGetVR(group, element, static_cast<unsigned short>(std::strtol(text, nullptr, 10)), entry);
    case 20: {
        short number = static_cast<short>(std::strtol(text, nullptr, 10));
        return MakeNumber(dictionary, entry, group, element, endian, &number, 2, Code('S', 'S'), "INT16");
    }
    case 30:
        return factory.InternalGetVR(group, element, static_cast<unsigned int>(std::strtol(text, nullptr, 10)), entry);
    case 40: {
        int number = static_cast<int>(std::strtol(text, nullptr, 10));
        return MakeNumber(dictionary, entry, group, element, endian, &number, 4, Code('S', 'L'), "INT32");
    }
    case 50: {
        float number = static_cast<float>(std::strtod(text, nullptr));
        return MakeNumber(dictionary, entry, group, element, endian, &number, 4, Code('F', 'L'), "FLOAT");
    }
    case 60: {
        double number = std::strtod(text, nullptr);
        return MakeNumber(dictionary, entry, group, element, endian, &number, 8, Code('F', 'D'), "DOUBLE");
    }
    case 70:
        return factory.InternalGetVR(group, element, text, std::strlen(text), ' ', entry);
    // UI differs from the other text kinds only in its padding character, which is why it has a
    // kind of its own.
    case 75:
        return factory.InternalGetVR(group, element, text, std::strlen(text), '\0', entry);
    // ApplyModifications filters out kinds 0 and 80 before calling, so this covers only a kind
    // without a case here.
    default:
        return nullptr;
    }
}

} // namespace

namespace {

// One entry of a modification array as Java gave it.
struct Modification {
    // Set when the creator string is not null. It decides how the other fields are read: for a
    // private entry the group given by Java is not used.
    bool isPrivate = false;
    RWCString creator;
    unsigned short group = 0;
    // Kept at full width; users cut it to 16 bits for a standard element and to the low 8 bits for
    // a private one.
    int element = 0;
    int policy = 0;
    // Keeps a null value apart from an empty text, which value alone could not show.
    bool hasValue = false;
    RWCString value;
};

// The entries of the array, null ones left out; false when a getter threw (its exception is pending).
bool ReadModifications(JNIEnv* env, jobjectArray modifications, const ModificationMethods& methods,
                       std::vector<Modification>& entries) {
    // The references made in the loop are released on each pass, so a long array does not pile up
    // local references.
    const jsize count = env->GetArrayLength(modifications);
    for (jsize i = 0; i < count; ++i) {
        LocalRef entryObject(env, env->GetObjectArrayElement(modifications, i));
        // Checked after each call into Java, since calling another getter with an exception
        // pending is not allowed in JNI.
        if (env->ExceptionCheck())
            return false;
        jobject modification = entryObject.get();
        // Null entries never reach the list, so they are missing from the count that
        // ApplyModifications returns.
        if (!modification)
            continue;
        LocalRef creatorString(env, env->CallObjectMethod(modification, methods.creator));
        if (env->ExceptionCheck())
            return false;
        const jint group = env->CallIntMethod(modification, methods.group);
        if (env->ExceptionCheck())
            return false;
        const jint element = env->CallIntMethod(modification, methods.element);
        if (env->ExceptionCheck())
            return false;
        const jint policy = env->CallIntMethod(modification, methods.policy);
        if (env->ExceptionCheck())
            return false;
        LocalRef valueString(env, env->CallObjectMethod(modification, methods.value));
        if (env->ExceptionCheck())
            return false;
        JavaUTF creator(env, static_cast<jstring>(creatorString.get()));
        JavaUTF value(env, static_cast<jstring>(valueString.get()));
        Modification entry;
        entry.isPrivate = !creator.IsNull();
        entry.creator = creator.Text();
        entry.group = static_cast<unsigned short>(group);
        entry.element = element;
        entry.policy = policy;
        entry.hasValue = !value.IsNull();
        entry.value = value.Text();
        entries.push_back(entry);
    }
    return true;
}

// The refusal of an entry naming an element that a data set never holds: a command's (group 0000) or the
// file meta information's (group 0002, written by a save from its own header); empty for any other.
RWCString Refusal(const Modification& entry, const InstanceSpecificDataDictionary& dictionary) {
    // A private entry passes whatever group it names, because its group is later taken from the
    // creator's dictionary.
    if (entry.isPrivate || (entry.group != 0x0000 && entry.group != 0x0002))
        return RWCString();
    const MAttributeTag tag(entry.group, static_cast<unsigned short>(entry.element));
    RWCString text("The modification of (");
    text += tag.AsNumericString();
    text += ") ";
    text += tag.AsString(dictionary);
    text += entry.group == 0x0000 ? " is refused: elements of group 0000 belong to a DIMSE command"
                                  : " is refused: elements of group 0002 are the file meta information, which a save "
                                    "writes from the file's header";
    text += ", never to a data set. Nothing was changed.";
    return text;
}

} // namespace

int ApplyModifications(JNIEnv* env, DICOMObject& object, jobjectArray modifications) {
    // Also keeps the class lookup below from running when there is nothing to apply.
    if (!modifications || env->GetArrayLength(modifications) == 0)
        return 0;
    ModificationMethods methods;
    if (!methods.Load(env)) {
        // The lookup error is cleared first so that the bridge's own exception can be raised in
        // its place.
        env->ExceptionClear();
        throwDICOMProxyException(env, RWCString("class com/quorin/dicomproxy/DICOMAttributeModification or one of its getters not found"));
        return 0;
    }
    // Every entry is read and checked before the object changes.
    std::vector<Modification> entries;
    // The getter's own exception stays pending and reaches Java unchanged.
    if (!ReadModifications(env, modifications, methods, entries))
        return 0;
    const InstanceSpecificDataDictionary& dictionary = object.GetDataDictionary();
    // A separate pass, so that a refused entry late in the array stops the earlier ones from being
    // applied too.
    for (const Modification& entry : entries) {
        const RWCString refusal = Refusal(entry, dictionary);
        if (!refusal.isNull()) {
            throwDICOMProxyException(env, refusal);
            return 0;
        }
    }
    MVRFactory<VR> factory(object);

    int processed = 0;
    for (const Modification& entry : entries) {
        // Counted before any decision, so skipped entries count as well: three entries of which
        // one is binary and one absent still give 3.
        ++processed;
        // The element's type decides how the value becomes an element. A private element is named by its
        // creator and its byte within the creator's block; its group is the group of the creator's dictionary.
        const MDDEntry* privateEntry = nullptr;
        unsigned short privateGroup = 0;
        unsigned short typeCode;
        if (entry.isPrivate) {
            // An unknown creator and a byte unknown to its dictionary end in the same exception.
            // Only the low byte is looked up, so 0x1023 and 0x23 name the same private element.
            // Entries handled before the throw remain applied.
            const MPrivateDataDictionary* privateDictionary = dictionary.FindPrivateDictionary(entry.creator);
            privateEntry = privateDictionary ? privateDictionary->Find(static_cast<unsigned short>(entry.element & 0xFF))
                                             : nullptr;
            if (!privateEntry)
                throw VRAttributeNotFoundException("ApplyModifications", entry.creator,
                                                   static_cast<unsigned short>(entry.element & 0xFF));
            privateGroup = privateEntry->GetGroup();
            typeCode = MDDEntry::ValueTypeToUShort(privateEntry->GetType());
        } else {
            // A throwaway element, used to ask the dictionary for the type; the type of an element
            // already in the object plays no part.
            VR probe(entry.group, static_cast<unsigned short>(entry.element), object.GetEndian());
            dictionary.TypeVR(probe);
            typeCode = probe.GetTypeCode();
        }
        const int kind = GetModificationValueKind(typeCode);

        const unsigned short elementByte = static_cast<unsigned short>(entry.element & 0xFF);
        // Removal is handled before the kind is looked at, so sequences and binary elements can be
        // removed although they cannot be set. The removed element passes to this code, and
        // deleting a null result is harmless.
        if (entry.policy == 0) {
            if (entry.isPrivate)
                delete object.RemoveVR(entry.creator, elementByte, privateGroup);
            else
                delete object.RemoveVR(entry.group, static_cast<unsigned short>(entry.element));
            continue;
        }
        if (kind == 0 || kind == 80)
            continue;

        const char* value = entry.hasValue ? entry.value.data() : nullptr;
        std::unique_ptr<VR> made;
        if (entry.isPrivate)
            made.reset(MakeModifiedElement(factory, dictionary, privateEntry, privateEntry->GetGroup(),
                                           privateEntry->GetElement(), kind, value));
        else
            made.reset(MakeModifiedElement(factory, dictionary, nullptr, entry.group,
                                           static_cast<unsigned short>(entry.element), kind, value));
        if (!made)
            continue;

        // Asked only after the new element has been made, so a typing error is thrown even for an
        // attribute the object does not hold.
        const bool present = entry.isPrivate
                                 ? object.HasAttribute(entry.creator, elementByte, privateGroup) != 0
                                 : object.HasAttribute(entry.group, static_cast<unsigned short>(entry.element)) != 0;
        // Policy 1 sets the attribute whether or not it exists; any other value left at this point
        // only replaces an existing one.
        if (entry.policy != 1 && !present)
            continue;
        if (entry.isPrivate)
            object.ReplaceVR(entry.creator, made.release());
        else
            object.ReplaceVR(made.release());
    }
    return processed;
}

} // namespace tagbridge
