#pragma once

#include <cstdint>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TCEndian.h"
#include "tagcore/foundation/TagcoreApi.h"

class VR;

// Reads an element's value as strings, bytes, typed numbers or tag lists; VRAccessLE reads little-endian
// values and VRAccessBE big-endian ones. The element is borrowed and never changed. Every getter returns 1
// on success and 0 on failure, and leaves its out value untouched on failure. The capacity of every array
// form is in bytes and is compared with the element's length.
class TAGCORE_API VRAccess {
public:
    VRAccess() : itsVR(nullptr) {}
    explicit VRAccess(const VR* element) : itsVR(element) {}
    explicit VRAccess(const VR& element) : itsVR(&element) {}
    VRAccess(const VRAccess&) = default;
    VRAccess& operator=(const VRAccess&) = default;
    VRAccess& operator=(const VR* element) {
        itsVR = element;
        return *this;
    }
    VRAccess& operator=(const VR& element) {
        itsVR = &element;
        return *this;
    }
    virtual ~VRAccess();

    const VR* GetVR() const { return itsVR; }

    virtual unsigned short GetType();
    virtual unsigned int GetLength();
    // The value without its trailing blanks and 0 bytes.
    virtual int GetString(RWCString& value);
    virtual int GetString(char* buffer, unsigned int size);
    // A new array (delete[]) of the kept characters and a terminating 0.
    virtual int GetStringCopy(char*& value);
    virtual int GetBytes(unsigned char* buffer, unsigned int size);
    // A new array (delete[]) holding the value.
    virtual int GetBytesCopy(unsigned char*& value);
    virtual int GetINT16(short* values, unsigned int capacity) = 0;
    virtual int GetINT16(short& value) = 0;
    virtual int GetUINT16(unsigned short* values, unsigned int capacity) = 0;
    virtual int GetUINT16(unsigned short& value) = 0;
    virtual int GetINT32(int* values, unsigned int capacity) = 0;
    virtual int GetINT32(int& value) = 0;
    virtual int GetUINT32(unsigned int* values, unsigned int capacity) = 0;
    virtual int GetUINT32(unsigned int& value) = 0;
    virtual int GetINT64(std::int64_t* values, unsigned int capacity) = 0;
    virtual int GetINT64(std::int64_t& value) = 0;
    virtual int GetUINT64(std::uint64_t* values, unsigned int capacity) = 0;
    virtual int GetUINT64(std::uint64_t& value) = 0;
    virtual int GetFLOAT(float* values, unsigned int capacity) = 0;
    virtual int GetFLOAT(float& value) = 0;
    virtual int GetDOUBLE(double* values, unsigned int capacity) = 0;
    virtual int GetDOUBLE(double& value) = 0;
    virtual int GetWords(unsigned short* values, unsigned int capacity) = 0;
    // A new array (delete[]) of the value's length in bytes.
    virtual int GetWordsCopy(unsigned short*& values) = 0;
    virtual int GetAttributeList(RWTValOrderedVector<MAttributeTag>& tags) = 0;
    virtual TCEndian::EndianType GetEndian() = 0;

protected:
    // The shared readers, for values of the given byte order.
    int ReadSingle(void* value, unsigned int width, TCEndian::EndianType order) const;
    int ReadArray(void* values, unsigned int capacity, unsigned int width, TCEndian::EndianType order) const;
    int ReadWords(unsigned short* values, unsigned int capacity, TCEndian::EndianType order) const;
    int ReadWordsCopy(unsigned short*& values, TCEndian::EndianType order) const;
    int ReadAttributeList(RWTValOrderedVector<MAttributeTag>& tags, TCEndian::EndianType order) const;

    const VR* itsVR;
};
