/*
 * Binds the typed getters to big-endian values by handing itsOrder and a byte width to the shared
 * readers of VRAccess. The scalar forms go to ReadSingle, which wants an element of exactly that
 * width, and the array forms to ReadArray, which takes a run of numbers. On a big-endian host the
 * bytes are copied unchanged.
 */
#include "tagcore/element/VRAccessBE.h"

VRAccessBE::~VRAccessBE() = default;

int VRAccessBE::GetINT16(short* values, unsigned int capacity) { return ReadArray(values, capacity, 2, itsOrder); }
// The bytes 01 02 give 258 (0x0102) on either kind of host.
int VRAccessBE::GetINT16(short& value) { return ReadSingle(&value, 2, itsOrder); }
int VRAccessBE::GetUINT16(unsigned short* values, unsigned int capacity) { return ReadArray(values, capacity, 2, itsOrder); }
int VRAccessBE::GetUINT16(unsigned short& value) { return ReadSingle(&value, 2, itsOrder); }
int VRAccessBE::GetINT32(int* values, unsigned int capacity) { return ReadArray(values, capacity, 4, itsOrder); }
int VRAccessBE::GetINT32(int& value) { return ReadSingle(&value, 4, itsOrder); }
int VRAccessBE::GetUINT32(unsigned int* values, unsigned int capacity) { return ReadArray(values, capacity, 4, itsOrder); }
int VRAccessBE::GetUINT32(unsigned int& value) { return ReadSingle(&value, 4, itsOrder); }
int VRAccessBE::GetINT64(std::int64_t* values, unsigned int capacity) { return ReadArray(values, capacity, 8, itsOrder); }
int VRAccessBE::GetINT64(std::int64_t& value) { return ReadSingle(&value, 8, itsOrder); }
int VRAccessBE::GetUINT64(std::uint64_t* values, unsigned int capacity) { return ReadArray(values, capacity, 8, itsOrder); }
int VRAccessBE::GetUINT64(std::uint64_t& value) { return ReadSingle(&value, 8, itsOrder); }
int VRAccessBE::GetFLOAT(float* values, unsigned int capacity) { return ReadArray(values, capacity, 4, itsOrder); }
// The 4 bytes are reordered as a plain number would be and then copied into the float, so no
// numeric conversion takes place.
int VRAccessBE::GetFLOAT(float& value) { return ReadSingle(&value, 4, itsOrder); }
int VRAccessBE::GetDOUBLE(double* values, unsigned int capacity) { return ReadArray(values, capacity, 8, itsOrder); }
int VRAccessBE::GetDOUBLE(double& value) { return ReadSingle(&value, 8, itsOrder); }
// Differs from the GetUINT16 array form for odd lengths: ReadWords also copies the last single
// byte.
int VRAccessBE::GetWords(unsigned short* values, unsigned int capacity) { return ReadWords(values, capacity, itsOrder); }
int VRAccessBE::GetWordsCopy(unsigned short*& values) { return ReadWordsCopy(values, itsOrder); }
int VRAccessBE::GetAttributeList(RWTValOrderedVector<MAttributeTag>& tags) { return ReadAttributeList(tags, itsOrder); }
// The order of the element's values, which says nothing about the host.
TCEndian::EndianType VRAccessBE::GetEndian() { return itsOrder; }
