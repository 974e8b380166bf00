#pragma once

// Helpers of the tests of the generated containers: element-by-element comparison of data sets and a
// parent that writes down the reports it receives.

#include "modulon/framework/PSChangeHandler.h"
#include "platform/rw/RWCString.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/TCRuntimeException.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace containers {

// Runs a shell command; its standard output (and whatever the command sends there) and its exit status
// (-1 when it did not exit normally).
struct CommandResult {
    int status;
    std::string output;
};

inline CommandResult RunCommand(const std::string& command) {
    CommandResult result{-1, std::string()};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string Str(const RWCString& text) { return std::string(text.data(), text.length()); }

// The one entry of a container's toString(indent) that starts with the label, up to the next entry.
inline std::string Entry(const std::string& printed, const std::string& label, int indent = 0) {
    const size_t at = printed.find(label);
    if (at == std::string::npos)
        return std::string();
    const size_t end = printed.find("\n" + std::string(2 * static_cast<size_t>(indent), ' ') + "its", at + 1);
    return printed.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Numbers as a data set of the given byte order stores them.
template <class T> std::string Stored(const std::vector<T>& values, TCEndian::EndianType order) {
    std::string out;
    for (T value : values) {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (order != TCEndian::itsNativeEndian)
            std::reverse(bytes, bytes + sizeof(T));
        out.append(bytes, sizeof(T));
    }
    return out;
}

// The message of the TCRuntimeException `act` throws, or "" when it throws none.
template <class Act> std::string Refusal(Act act) {
    try {
        act();
    } catch (const TCRuntimeException& e) {
        return e.GetMessageA().data();
    }
    return std::string();
}

// A new array (new[]) holding the values, as the adopting setters of the containers take it.
template <class T> T* NewArray(const std::vector<T>& values) {
    T* out = new T[values.size()];
    for (size_t i = 0; i < values.size(); ++i)
        out[i] = values[i];
    return out;
}

// Copies, assigns and destroys containers of class C in every order, two made by make(true) (with values)
// and make(false) (without); AddressSanitizer sees a leak, a double free or a use after free of what they
// own. check(copy, source) looks at a copy made last and its source.
template <class C, class Make, class Check> void CopyAssignDestroyInEveryOrder(Make make, Check check) {
    for (int order = 0; order < 4; ++order) {
        std::unique_ptr<C> x = make(true);
        std::unique_ptr<C> y = make(false);
        auto z = std::make_unique<C>(*x);
        if (order & 1)
            x.reset();
        *y = *z;
        if (order & 2)
            z.reset();
        if (x)
            *x = *y;
        C copy(*y);
        const C& same = *y;
        *y = same;
        check(copy, *y);
        *y = C();
    }
}

inline std::string TagText(unsigned group, unsigned element) {
    char text[16];
    std::snprintf(text, sizeof text, "(%04X,%04X)", group, element);
    return text;
}

// The elements of a data set in tag order (group lengths left out); lent.
inline std::vector<const VR*> Elements(const DICOMObject& dataSet) {
    std::vector<const VR*> out;
    DICOMObjectIterator walk(dataSet, ExplicitGroups0To2);
    for (VR* element = walk.First(); element; element = walk.Next())
        if (element->GetElement() != 0x0000)
            out.push_back(element);
    return out;
}

// The value bytes of an element; numbers of more than one byte (US, AT, OW, ...) in host byte order, since
// an element records the byte order of its own value.
inline std::string ValueBytes(const VR& element, bool trim) {
    std::string value;
    if (element.GetData() && element.GetLength() != VR::UndefinedLength)
        value.assign(reinterpret_cast<const char*>(element.GetData()), element.GetLength());
    const unsigned size = element.GetDataPrimitiveSize();
    if (size > 1 && const_cast<VR&>(element).GetEndian() != TCEndian::itsNativeEndian)
        for (size_t at = 0; at + size <= value.size(); at += size)
            std::reverse(value.begin() + static_cast<std::ptrdiff_t>(at), value.begin() + static_cast<std::ptrdiff_t>(at + size));
    if (trim)
        while (!value.empty() && (value.back() == ' ' || value.back() == '\0'))
            value.pop_back();
    return value;
}

// The first difference between two data sets, compared element by element (tags, values and the
// items of sequences, recursively), or "" when there is none. With `trim`, text values are compared
// without their trailing blanks and NULs (the containers keep values without them); value
// representations are compared when `types` is set.
inline std::string Difference(const DICOMObject& expected, const DICOMObject& actual, bool trim, bool types = true,
                              const std::string& where = std::string()) {
    const std::vector<const VR*> a = Elements(expected);
    const std::vector<const VR*> b = Elements(actual);
    for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
        if (i >= a.size())
            return where + TagText(b[i]->GetGroup(), b[i]->GetElement()) + " is extra";
        if (i >= b.size() || a[i]->GetTag() != b[i]->GetTag())
            return where + TagText(a[i]->GetGroup(), a[i]->GetElement()) + " is missing";
        const std::string tag = where + TagText(a[i]->GetGroup(), a[i]->GetElement());
        if (types && a[i]->GetTypeCode() != b[i]->GetTypeCode())
            return tag + " is " + b[i]->GetTypeCodeAsString().data() + ", not " + a[i]->GetTypeCodeAsString().data();
        const SequenceVR* sa = a[i]->GetAsSequenceVR();
        const SequenceVR* sb = b[i]->GetAsSequenceVR();
        if (!sa != !sb)
            return tag + (sa ? " is no sequence" : " is a sequence");
        if (sa) {
            if (sa->Entries() != sb->Entries())
                return tag + " has " + std::to_string(sb->Entries()) + " items, not " + std::to_string(sa->Entries());
            for (size_t k = 0; k < sa->Entries(); ++k) {
                std::string inner = Difference(*sa->GetSequenceArray()->at(k), *sb->GetSequenceArray()->at(k), trim,
                                               types, tag + " item " + std::to_string(k) + " ");
                if (!inner.empty())
                    return inner;
            }
            continue;
        }
        const std::string va = ValueBytes(*a[i], trim);
        const std::string vb = ValueBytes(*b[i], trim);
        if (va != vb)
            return tag + " holds \"" + vb + "\", not \"" + va + "\"";
    }
    return std::string();
}

// A parent for containers that writes down every report it receives, one line each:
// "<report> <name> <path>".
class RecordingHandler : public PSChangeHandler {
public:
    void sequenceItemAdded(const RWCString& name, const SequenceBase*, const SequenceItem*,
                           const ReferencedImageSequence*) override {
        heard.push_back(std::string("sequenceItemAdded ") + name.data());
    }
    void sequenceItemRemoved(const RWCString& name, const SequenceBase*, const SequenceItem*,
                             const ReferencedImageSequence*) override {
        heard.push_back(std::string("sequenceItemRemoved ") + name.data());
    }
    void sequenceItemUpdated(const RWCString& name, const SequenceBase*, const SequenceItem*, const RWCString& path,
                             const ReferencedImageSequence*) override {
        heard.push_back(std::string("sequenceItemUpdated ") + name.data() + " " + path.data());
    }
    void sequenceAllItemsRemoved(const RWCString& name, const SequenceBase*, const ReferencedImageSequence*) override {
        heard.push_back(std::string("sequenceAllItemsRemoved ") + name.data());
    }
    void sequenceAllItemsAdded(const RWCString& name, const SequenceBase*, const ReferencedImageSequence*) override {
        heard.push_back(std::string("sequenceAllItemsAdded ") + name.data());
    }
    void elementUpdated(const RWCString& path, const ReferencedImageSequence*) override {
        heard.push_back(std::string("elementUpdated ") + path.data());
    }

    std::vector<std::string> heard;
};

}  // namespace containers
