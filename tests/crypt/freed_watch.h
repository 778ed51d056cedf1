// Freed-memory watch for tests of secrets: the test program's operator delete
// searches each block handed back, while the watch is armed, for a marker text
// (a secret that was not wiped before its memory went).
#pragma once

namespace lst::test {

// Put this in every secret the test hands over; keep such texts longer than a
// small-string buffer so that their copies live on the heap.
constexpr char kSecretMarker[] = "Marker-Secret-4c1d9e";

// Arms the watch and clears its count.
void ArmFreedWatch();
// Disarms it; returns how many freed blocks held the marker meanwhile.
int DisarmFreedWatch();

}  // namespace lst::test
