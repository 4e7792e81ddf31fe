// Inside the platform, not part of its outward face.
// In-process servers kept in modules of their own. A module registers its classes as it is
// loaded. Loading starts on a thread of its own, so that the program's start goes on in the
// meantime; CoCreateInstance of a class not registered yet waits for the loads under way
// and looks again.
#pragma once

#include <string>

namespace platform::com {

// Starts loading the module at `path` and returns at once. A module that cannot be loaded
// is reported on stderr; its classes stay unregistered.
void LoadServerModule(const std::string& path);

// Waits until every load started so far is over; false when none was under way.
bool WaitForServerModules();

// Whether a module could not be loaded, so that its classes will never come.
bool AServerModuleFailed();

}  // namespace platform::com
