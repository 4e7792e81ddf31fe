// Inside DirectSound, not part of the platform's outward face.
// Handing out a buffer's wave format, as every buffer's GetFormat does.
#pragma once

#include "dsound/dsound.h"

namespace platform::dsound {

// Copies `source` into `format` (when given, and when `sizeAllocated` holds it) and tells
// the size in `sizeWritten` (when given). At least one of the two must be given.
HRESULT CopyWaveFormat(const WAVEFORMATEX& source, LPWAVEFORMATEX format, DWORD sizeAllocated,
                       LPDWORD sizeWritten);

}  // namespace platform::dsound
