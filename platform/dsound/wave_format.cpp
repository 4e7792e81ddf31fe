#include "dsound/wave_format.h"

namespace platform::dsound {

HRESULT CopyWaveFormat(const WAVEFORMATEX& source, LPWAVEFORMATEX format, DWORD sizeAllocated,
                       LPDWORD sizeWritten) {
    if (format == nullptr && sizeWritten == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    if (format != nullptr) {
        if (sizeAllocated < sizeof(WAVEFORMATEX)) {
            return DSERR_INVALIDPARAM;
        }
        *format = source;
    }
    if (sizeWritten != nullptr) {
        *sizeWritten = sizeof(WAVEFORMATEX);
    }
    return DS_OK;
}

}  // namespace platform::dsound
