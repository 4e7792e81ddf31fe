// The framework's window objects by handle: permanent ones (created by the framework) and
// temporary ones made for windows that no framework object owns.
#include <map>
#include <memory>
#include <unordered_map>

#include "afx/afx_wnd_map.h"
#include "afx/afxwin.h"

namespace platform::afx {
namespace {

struct Maps {
    std::unordered_map<HWND, CWnd*> permanent;
    std::map<HWND, std::unique_ptr<CWnd>> temporary;
    ~Maps() {
        // A temporary object does not own its window: it must not destroy it.
        for (auto& [hwnd, wnd] : temporary) {
            wnd->m_hWnd = nullptr;
        }
    }
};

Maps& TheMaps() {
    static Maps maps;
    return maps;
}

}  // namespace

void AttachPermanent(HWND hwnd, CWnd* wnd) {
    TheMaps().permanent[hwnd] = wnd;
}

void DetachPermanent(HWND hwnd) {
    TheMaps().permanent.erase(hwnd);
}

void PurgeTemporaryWindows() {
    auto& temporary = TheMaps().temporary;
    for (auto it = temporary.begin(); it != temporary.end();) {
        if (::IsWindow(it->first)) {
            ++it;
            continue;
        }
        it->second->m_hWnd = nullptr;
        it = temporary.erase(it);
    }
}

}  // namespace platform::afx

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    auto& permanent = platform::afx::TheMaps().permanent;
    auto it = permanent.find(hwnd);
    return it == permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (hwnd == nullptr) {
        return nullptr;
    }
    if (CWnd* wnd = FromHandlePermanent(hwnd)) {
        return wnd;
    }
    auto& temporary = platform::afx::TheMaps().temporary;
    if (!::IsWindow(hwnd)) {
        platform::afx::PurgeTemporaryWindows();
        return nullptr;
    }
    auto it = temporary.find(hwnd);
    if (it != temporary.end()) {
        return it->second.get();
    }
    platform::afx::PurgeTemporaryWindows();
    auto wnd = std::make_unique<CWnd>();
    wnd->m_hWnd = hwnd;
    CWnd* result = wnd.get();
    temporary.emplace(hwnd, std::move(wnd));
    return result;
}
