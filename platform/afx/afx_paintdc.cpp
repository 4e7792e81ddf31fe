// CPaintDC: BeginPaint for the life of the object, EndPaint at its end.
#include "afx/afxwin.h"

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC() {
    if (m_hWnd != nullptr) {
        ::EndPaint(m_hWnd, &m_ps);
    }
    // The context was the window's, lent by BeginPaint: nothing is left to delete.
    m_hDC = nullptr;
}
