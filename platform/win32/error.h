// The thread's last-error value.
#pragma once

#include "win32/types.h"

DWORD GetLastError();
void SetLastError(DWORD error);
