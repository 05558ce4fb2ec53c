#pragma once
// The engineering look-ups of the "Tests" tab: the card register, the module's stack use
// and extended result code, one page of its flash (with an offer to save it), the flash
// erase and the touch calibration. Each sends one command and logs what it found; none
// starts without a module (one line says so), since the answer would be an old one.

#include "link/Engine.h"

#include <cstdint>
#include <optional>
#include <string>

namespace q7 {

// Empty reads in a row after which a flash page that stopped short is given up.
inline constexpr int kFlashEmptyReads = 100;

void ReadCsd(Engine& engine, const LogSink& sink);          // "Read CSD"
void CheckStack(Engine& engine, const LogSink& sink);       // "Check Stack"
void GetExtendedRc(Engine& engine, const LogSink& sink);    // "Get extended RC"
void TouchCalibration(Engine& engine, const LogSink& sink); // "Touch Calibration"
// The part of "Misc test" that reads the page and logs it: its 512 bytes, or nothing when
// the module refused or stopped short (the log says which).
std::optional<ByteString> ReadFlashPageBytes(Engine& engine, int page, const LogSink& sink);
// "Misc test": reads page, logs it and offers to save it (saveFolder: where the dialog
// starts).
void ReadFlashPage(Engine& engine, int page, const std::string& saveFolder, const LogSink& sink);
// "Erase Flash" with the confirmation byte the module requires.
void EraseFlash(Engine& engine, std::uint8_t confirm, const LogSink& sink);

} // namespace q7
