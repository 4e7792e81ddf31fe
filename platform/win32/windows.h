// Everything of the Windows platform that the system's code uses.
#pragma once

#include "win32/codepage.h"
#include "win32/error.h"
#include "win32/gdi.h"
#include "win32/memory.h"
#include "win32/message.h"
#include "win32/resource.h"
#include "win32/sync.h"
#include "win32/types.h"
#include "win32/window.h"
