#pragma once
// How a scan of either mode ended, and the fixed message the driver prints for it.

enum class ScanStatus { done, tokenTooLarge, inputFailed, noMemory };

/// The fixed message for a failed scan ("" for done).
const char* scanStatusMessage(ScanStatus status);
