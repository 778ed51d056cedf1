// How long a test waits for something it started to be ready: a peer to listen, a
// fixture program to report, a window to come up.  Long enough for a start on a
// busy machine; a ready peer ends the wait at once.
#pragma once

namespace lst::test {
constexpr int kReadyWaitMs = 60000;
}  // namespace lst::test
