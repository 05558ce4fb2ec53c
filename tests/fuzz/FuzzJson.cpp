// The JSON reader of the runner's session requests: any line is read or refused with a
// message, never past its end and never deeper than the bound; what is read is written
// back and read again as the same value.
#include "FuzzTarget.h"
#include "json/Json.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const q7::JsonParse parsed = q7::ParseJson(text);
    if (!parsed.value) {
        if (parsed.error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    const std::string written = q7::WriteJson(*parsed.value);
    const q7::JsonParse again = q7::ParseJson(written);
    if (!again.value || !(*again.value == *parsed.value))
        std::abort();
    (void)q7::JsonQuote(text); // any bytes, valid JSON out
    return 0;
}
