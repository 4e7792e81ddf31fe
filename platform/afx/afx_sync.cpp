// CCriticalSection over the platform's critical section.
#include "afx/afxwin.h"

// Ties a platform critical section to this object's lifetime; Lock blocks until the section is
// free, so it returns only TRUE.
CCriticalSection::CCriticalSection() : m_sect{} {
    ::InitializeCriticalSection(&m_sect);
}

CCriticalSection::~CCriticalSection() {
    ::DeleteCriticalSection(&m_sect);
}

BOOL CCriticalSection::Lock() {
    ::EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL CCriticalSection::Unlock() {
    ::LeaveCriticalSection(&m_sect);
    return TRUE;
}
