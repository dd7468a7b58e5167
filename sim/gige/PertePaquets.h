#pragma once

#include <cstdint>

// The fake camera's stream packets pass through this filter on their way to the socket: each is
// dropped with the loss ratio, and every one from the stopping frame on. Set before streaming.
void FixerPertePaquets(double ratio, uint32_t graine);
// Frames whose packets are all dropped from this one on (counted from 0); -1: none.
void FixerArretEmission(long trame);

// Called by the fake camera's thread when it fills a new frame: the packets sent until the next
// call are that frame's. Returns whether the previous frame lost a packet.
bool CommencerTrame(long trame);
// Whether the frame under way has lost a packet so far.
bool TrameCouranteEntamee();
