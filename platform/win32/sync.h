// Kernel objects of the system's own use: the named mutex, critical sections, handles,
// sleeping and the tick count. Sleep and the tick count run on the host's clock.
#pragma once

#include <cstdint>

#include "win32/types.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Creates or opens the named mutex `name`. When the name already exists, in this process
// or (through the host's single-instance lock) in another, the call still returns a handle
// and GetLastError reports ERROR_ALREADY_EXISTS. Null on failure.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
BOOL CloseHandle(HANDLE handle);

struct CRITICAL_SECTION {
    void* impl;  // a recursive mutex, made by InitializeCriticalSection
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);

void Sleep(DWORD milliseconds);
DWORD GetTickCount();

namespace platform::win32 {
// Kernel handles (mutexes) open now, for leak checks.
int OpenKernelHandles();
// Critical sections initialised and not yet deleted.
int LiveCriticalSections();
}  // namespace platform::win32
