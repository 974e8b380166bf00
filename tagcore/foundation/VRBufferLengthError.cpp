/*
 * Hands its message to TagcoreException as it is; Clone returns a new heap copy of the same type.
 */
#include "tagcore/foundation/VRBufferLengthError.h"

VRBufferLengthError::VRBufferLengthError(const char* message) : TagcoreException(message) {}

ExceptionBase* VRBufferLengthError::Clone() const { return new VRBufferLengthError(*this); }

const char* VRBufferLengthError::GetType() const { return "VRBufferLengthError"; }
