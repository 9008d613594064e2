#pragma once
// Rings as the Call Forwarding page counts them: one ring is five seconds, and the spin boxes hold 2
// to 30 rings.

namespace RingCount {
constexpr int MsPerRing = 5000;
constexpr int Min = 2;
constexpr int Max = 30;
constexpr int Default = 5;

// A stored count held to the spin boxes' range.
constexpr int Held(int rings) {
    return rings < Min ? Min : rings > Max ? Max : rings;
}
constexpr int Ms(int rings) {
    return Held(rings) * MsPerRing;
}
} // namespace RingCount
