/*
 * Turns script bytes into a listing, the listing into text and the text back into bytes, and
 * passes when class and bytes survive. A failure message carries the text or the bytes, so a
 * mismatch can be read without a debugger.
 */
#pragma once
// Lists a script object, assembles the text again and compares the bytes.

#include "link/Bytes.h"
#include "script/ScriptAssembler.h"
#include "script/ScriptListing.h"

#include <gtest/gtest.h>

#include <span>

namespace q7test {

// decoded: every command must be listed with its fields, none as raw bytes.
inline testing::AssertionResult ListsAndAssemblesBack(std::span<const q7::Byte> script, int cls,
                                                      bool decoded = true) {
    const q7::ScriptListing listing = q7::ListScript(script, cls);
    const std::string text = q7::ListingText(listing);
    if (decoded) {
        for (const q7::ListingLine& line : listing.lines) {
            if (line.raw)
                return testing::AssertionFailure() << "listed as raw bytes: " << line.text;
        }
    }
    // The fallback class is deliberately the wrong one (1 for class 0, otherwise 0), so the check
    // on deviceClass below passes only if the text itself names the class.
    const q7::AssembledScript back = q7::AssembleScript(text, cls == 0 ? 1 : 0);
    if (!back.Ok())
        return testing::AssertionFailure()
               << q7::AssembleErrorText("listing", back.errors) << "in:\n"
               << text;
    if (back.deviceClass != cls)
        return testing::AssertionFailure() << "class " << back.deviceClass << " read back";
    // With both ends given, std::equal also compares the lengths, so a missing or extra byte at
    // the end fails too.
    if (!std::equal(back.bytes.begin(), back.bytes.end(), script.begin(), script.end()))
        return testing::AssertionFailure()
               << "assembled " << q7::HexOfBytes(back.bytes) << "\nexpected  "
               << q7::HexOfBytes(script) << "\nfrom:\n"
               << text;
    return testing::AssertionSuccess();
}

} // namespace q7test
