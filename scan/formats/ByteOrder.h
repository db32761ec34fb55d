#pragma once

// The host's byte-order code as the scan files store it: 1 little-endian,
// 0 big-endian, 999 any other order.
int hostByteOrder();
