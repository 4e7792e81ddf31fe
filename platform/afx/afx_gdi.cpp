// The framework's wrappers of GDI objects and device contexts.
#include "afx/afxwin.h"

// Wrappers around GDI handles, where a null handle means an empty wrapper. A GDI object deletes
// its handle when destroyed, while a device context does so only if m_bOwned is set, which
// CreateCompatibleDC does on success.
CGdiObject::~CGdiObject() {
    DeleteObject();
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) {
        return FALSE;
    }
    const BOOL deleted = ::DeleteObject(m_hObject);
    // Cleared even if the deletion failed, so a later call or the destructor finds nothing to
    // delete and returns FALSE early.
    m_hObject = nullptr;
    return deleted;
}

BOOL CPalette::CreatePalette(LPLOGPALETTE logPalette) {
    // A palette object holds one GDI palette; making a new one ends the old.
    DeleteObject();
    m_hObject = ::CreatePalette(logPalette);
    return m_hObject ? TRUE : FALSE;
}

int CPalette::GetEntryCount() {
    if (!m_hObject) {
        return 0;
    }
    // Given a null buffer, GDI copies no entries and returns how many the palette has.
    return static_cast<int>(::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), 0, 0, nullptr));
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, LPPALETTEENTRY entries) const {
    if (!m_hObject) {
        return 0;
    }
    return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), start, count, entries);
}

CDC::~CDC() {
    if (m_bOwned) {
        DeleteDC();
    }
}

BOOL CDC::CreateCompatibleDC(CDC* other) {
    // Only an owned context is deleted before m_hDC is overwritten.
    if (m_bOwned) {
        DeleteDC();
    }
    m_hDC = ::CreateCompatibleDC(other ? other->m_hDC : nullptr);
    m_bOwned = m_hDC != nullptr;
    return m_bOwned ? TRUE : FALSE;
}

BOOL CDC::DeleteDC() {
    if (!m_hDC) {
        return FALSE;
    }
    const BOOL deleted = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_bOwned = false;
    return deleted;
}

int CDC::GetDeviceCaps(int index) const {
    return ::GetDeviceCaps(m_hDC, index);
}
