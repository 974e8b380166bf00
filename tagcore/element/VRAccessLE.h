/*
 * Declares the little-endian counterpart of the big-endian accessor, with the same set of
 * overrides. Code that holds a VRAccess can therefore read numbers without knowing the order, as
 * the virtual call picks it. Copying an accessor copies the element pointer, not the element.
 */
#pragma once

#include "tagcore/element/VRAccess.h"

// Typed access to little-endian element values.
class TAGCORE_API VRAccessLE : public VRAccess {
public:
    // The base sets the element pointer to null; GetType and GetLength then return 0.
    VRAccessLE() = default;
    explicit VRAccessLE(const VR* element) : VRAccess(element) {}
    explicit VRAccessLE(const VR& element) : VRAccess(element) {}
    VRAccessLE(const VRAccessLE&) = default;
    VRAccessLE& operator=(const VRAccessLE&) = default;
    // Points the same accessor at another element, so one object can serve a series of them. Null
    // is accepted and detaches it.
    VRAccessLE& operator=(const VR* element) {
        VRAccess::operator=(element);
        return *this;
    }
    // Without this overload the base version would be hidden, and assigning an element by
    // reference would not compile.
    VRAccessLE& operator=(const VR& element) {
        VRAccess::operator=(element);
        return *this;
    }
    ~VRAccessLE() override;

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
    // The single place where this class states its order; the getters and GetEndian use it alike.
    static constexpr TCEndian::EndianType itsOrder = TCEndian::LittleEndian;
};
