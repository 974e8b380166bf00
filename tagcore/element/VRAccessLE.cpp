/*
 * Implements the typed getters for little-endian values. Each one forwards to a shared reader of
 * VRAccess with itsOrder and, for numbers, the width in bytes of the target type. That width must
 * match the type, since the readers see just an untyped pointer. Bytes are reversed only on a host
 * of another byte order.
 */
#include "tagcore/element/VRAccessLE.h"

VRAccessLE::~VRAccessLE() = default;

int VRAccessLE::GetINT16(short* values, unsigned int capacity) { return ReadArray(values, capacity, 2, itsOrder); }
// The bytes 01 02 give 513 (0x0201), where the big-endian class would give 258.
int VRAccessLE::GetINT16(short& value) { return ReadSingle(&value, 2, itsOrder); }
int VRAccessLE::GetUINT16(unsigned short* values, unsigned int capacity) { return ReadArray(values, capacity, 2, itsOrder); }
int VRAccessLE::GetUINT16(unsigned short& value) { return ReadSingle(&value, 2, itsOrder); }
int VRAccessLE::GetINT32(int* values, unsigned int capacity) { return ReadArray(values, capacity, 4, itsOrder); }
int VRAccessLE::GetINT32(int& value) { return ReadSingle(&value, 4, itsOrder); }
int VRAccessLE::GetUINT32(unsigned int* values, unsigned int capacity) { return ReadArray(values, capacity, 4, itsOrder); }
int VRAccessLE::GetUINT32(unsigned int& value) { return ReadSingle(&value, 4, itsOrder); }
// The capacity is in bytes: two 64-bit values need 16, not 2.
int VRAccessLE::GetINT64(std::int64_t* values, unsigned int capacity) { return ReadArray(values, capacity, 8, itsOrder); }
int VRAccessLE::GetINT64(std::int64_t& value) { return ReadSingle(&value, 8, itsOrder); }
int VRAccessLE::GetUINT64(std::uint64_t* values, unsigned int capacity) { return ReadArray(values, capacity, 8, itsOrder); }
int VRAccessLE::GetUINT64(std::uint64_t& value) { return ReadSingle(&value, 8, itsOrder); }
int VRAccessLE::GetFLOAT(float* values, unsigned int capacity) { return ReadArray(values, capacity, 4, itsOrder); }
int VRAccessLE::GetFLOAT(float& value) { return ReadSingle(&value, 4, itsOrder); }
int VRAccessLE::GetDOUBLE(double* values, unsigned int capacity) { return ReadArray(values, capacity, 8, itsOrder); }
int VRAccessLE::GetDOUBLE(double& value) { return ReadSingle(&value, 8, itsOrder); }
int VRAccessLE::GetWords(unsigned short* values, unsigned int capacity) { return ReadWords(values, capacity, itsOrder); }
// On success the caller gets a new array; on failure the pointer passed in keeps its old value.
int VRAccessLE::GetWordsCopy(unsigned short*& values) { return ReadWordsCopy(values, itsOrder); }
// Each 4 bytes become one tag, with the two 16-bit halves read separately in this order.
int VRAccessLE::GetAttributeList(RWTValOrderedVector<MAttributeTag>& tags) { return ReadAttributeList(tags, itsOrder); }
TCEndian::EndianType VRAccessLE::GetEndian() { return itsOrder; }
