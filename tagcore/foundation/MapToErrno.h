#pragma once

#include "tagcore/foundation/TagcoreApi.h"

// Sets errno to the run-time library's error number for a Windows system error code (the numbers of
// the Windows run-time library: 2 ENOENT, 9 EBADF, 13 EACCES, 22 EINVAL, 41 EDEADLOCK ...).
TAGCORE_API void MapToErrno(unsigned long windowsError);
