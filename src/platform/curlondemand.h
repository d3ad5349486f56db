#pragma once
// libcurl is opened when the first transfer needs it (curlondemand.cpp).

namespace platform {

// Opens libcurl on a thread of its own, so that a transfer started later finds
// it ready; returns at once. A transfer that starts before the library is open
// waits for it. Once is enough; later calls do nothing.
void PreloadTransferLibrary();

} // namespace platform
