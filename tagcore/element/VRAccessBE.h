/*
 * Declares the accessor that fixes the byte order of VRAccess to big-endian. It adds no state per
 * object: the element pointer lives in the base class, and the overrides differ from those of the
 * little-endian class only in the order they pass on.
 */
#pragma once

#include "tagcore/element/VRAccess.h"

// Typed access to big-endian element values.
class TAGCORE_API VRAccessBE : public VRAccess {
public:
    // Starts without an element, so the getters that return a status fail until one is assigned.
    VRAccessBE() = default;
    explicit VRAccessBE(const VR* element) : VRAccess(element) {}
    explicit VRAccessBE(const VR& element) : VRAccess(element) {}
    VRAccessBE(const VRAccessBE&) = default;
    VRAccessBE& operator=(const VRAccessBE&) = default;
    // Repeated here because a class's own assignment operators hide those of its base, and the
    // explicit constructors allow no implicit conversion from a pointer.
    VRAccessBE& operator=(const VR* element) {
        VRAccess::operator=(element);
        return *this;
    }
    // Keeps the address only, so the element must outlive its use through this object.
    VRAccessBE& operator=(const VR& element) {
        VRAccess::operator=(element);
        return *this;
    }
    ~VRAccessBE() override;

    int GetINT16(short* values, unsigned int capacity) override;
    int GetINT16(short& value) override;
    int GetUINT16(unsigned short* values, unsigned int capacity) override;
    int GetUINT16(unsigned short& value) override;
    int GetINT32(int* values, unsigned int capacity) override;
    int GetINT32(int& value) override;
    int GetUINT32(unsigned int* values, unsigned int capacity) override;
    int GetUINT32(unsigned int& value) override;
    int GetINT64(std::int64_t* values, unsigned int capacity) override;
    int GetINT64(std::int64_t& value) override;
    int GetUINT64(std::uint64_t* values, unsigned int capacity) override;
    int GetUINT64(std::uint64_t& value) override;
    int GetFLOAT(float* values, unsigned int capacity) override;
    int GetFLOAT(float& value) override;
    int GetDOUBLE(double* values, unsigned int capacity) override;
    int GetDOUBLE(double& value) override;
    int GetWords(unsigned short* values, unsigned int capacity) override;
    int GetWordsCopy(unsigned short*& values) override;
    int GetAttributeList(RWTValOrderedVector<MAttributeTag>& tags) override;
    TCEndian::EndianType GetEndian() override;

private:
    // Shared by the whole class, so assigning another element or accessor cannot change the order.
    static constexpr TCEndian::EndianType itsOrder = TCEndian::BigEndian;
};
