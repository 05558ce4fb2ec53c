// q7romgen: builds ".Q7Rom" ROM image files from bitmap fonts, and converts PCF fonts into
// the BDF files the bundled images are built from.

#include "BdfFont.h"
#include "FontFile.h"
#include "RomBuild.h"
#include "RomWriter.h"
#include "link/DataFolder.h"
#include "link/WholeFile.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#ifndef Q7_ROMGEN_FONT_DIR
// Parses the command line and either lists the presets, converts a font to BDF, or builds a ROM
// image. Run gathers the options into a recipe, taken from a preset or filled in by hand, and acts
// only after the whole line has been read, except that the help option answers at once.
// BuildAndWrite then settles the fonts and passes the recipe through BuildRom and WriteRomImage to
// the output file. Bad usage is thrown as UsageError and ends with status 2; failures reported
// through Fail end with status 1.
#define Q7_ROMGEN_FONT_DIR "fonts"
#endif

namespace {

using namespace q7;

// The defaults and ranges quoted here are repeated as literals in Run, CharRange and FontOption,
// so a change to one needs the other.
constexpr const char* kUsage = R"(Usage:
  q7romgen --preset NAME --out FILE [--fonts-dir DIR]
  q7romgen --layout small|large --width W --height H --device-type N --name TEXT --out FILE
           [--orientation CODE] [--xres-text TEXT] [--yres-text TEXT] [--chars FIRST-LAST]
           [--font N=FILE:WxH ...] [--fonts-dir DIR]
  q7romgen --convert FONT --chars FIRST-LAST --out FILE.bdf
  q7romgen --list-presets
  q7romgen --help

Builds a ROM image (".Q7Rom") holding a display's fonts and parameters.

  --preset NAME       one of the bundled models (see --list-presets); other options
                      given after it change single fields
  --layout small      6144-byte image; fields in the first bytes, module addresses
  --layout large      15360-byte image; packed font data, initial orientation
  --width, --height   panel size in portrait orientation, in pixels; each side must be one
                      of 64, 96, 128, 160, 176, 220, 240, 320
  --device-type N     device-type code (byte in small images, word in large ones)
  --name TEXT         device name shown on the version screen
  --xres-text TEXT    text after "X-Res: " (default: the width)
  --yres-text TEXT    text after "Y-Res: " (default: the height)
  --orientation CODE  power-up orientation of a large image: 250 Portrait, 249 Landscape,
                      248 Portrait R, 247 Landscape R (default 250)
  --chars FIRST-LAST  character codes to store (default 32-127 small, 32-255 large)
  --font N=FILE:WxH   font N (0..15) from a PCF, PCF.gz or BDF file, fitted into a W by H
                      cell; without any --font the four standard fonts are used
                      (cells 5x7, 8x8, 8x12, 12x16)
  --fonts-dir DIR     folder of the standard fonts (default: the ones that ship with the
                      tool)
  --out FILE          image to write; replaced only once it is complete
  --convert FONT      write the glyphs FIRST..LAST of a PCF, PCF.gz or BDF font as BDF
  --verbose           report the fonts as they are fitted
)";

struct UsageError {
    std::string message;
};

// Accepts decimal or 0x-prefixed hex, and only if the whole text is consumed: "0x7F" gives 127,
// while "12px" fails. The prefix is removed by hand because from_chars does not recognise it.
// After a failure out may still have been changed, as "12px" leaves 12 in it, so callers must look
// at the result first.
bool ParseInt(std::string_view s, int& out) {
    int base = 10;
    if (s.starts_with("0x") || s.starts_with("0X")) {
        s.remove_prefix(2);
        base = 16;
    }
    if (s.empty())
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc{} && p == s.data() + s.size();
}

// Both bounds are inclusive. Text that is no number and a number out of range give the same
// message.
int Number(const std::string& option, const std::string& value, int lo, int hi) {
    int n = 0;
    if (!ParseInt(value, n) || n < lo || n > hi)
        throw UsageError{option + " takes a number from " + std::to_string(lo) + " to " +
                         std::to_string(hi) + ", not \"" + value + "\""};
    return n;
}

// Splits at the first dash, so a negative FIRST leaves an empty left part and is refused. Hex
// works on both sides: "0x20-0x7F" is 32 to 127. A single character is written with equal ends,
// such as "65-65".
void CharRange(const std::string& value, int& first, int& last) {
    const auto dash = value.find('-');
    if (dash == std::string::npos || !ParseInt(value.substr(0, dash), first) ||
        !ParseInt(value.substr(dash + 1), last) || first < 0 || last > 255 || first > last)
        throw UsageError{"--chars takes FIRST-LAST within 0-255, not \"" + value + "\""};
}

// Splits at the first "=", the last ":" and the first "x" after that colon, so the path itself may
// contain colons: "3=a:b.bdf:12x16" is font 3, file "a:b.bdf", cell 12x16. Cell sides are only
// parsed here, not limited.
RomFontSource FontOption(const std::string& value, int& index) {
    const auto eq = value.find('=');
    const auto colon = value.rfind(':');
    const auto x = colon == std::string::npos ? std::string::npos : value.find('x', colon);
    RomFontSource src;
    // The order matters: positions are tested before the substr calls that use them, and
    // evaluation stops at the first failing test.
    if (eq == std::string::npos || colon == std::string::npos || colon < eq ||
        x == std::string::npos || !ParseInt(value.substr(0, eq), index) || index < 0 ||
        index > 15 || !ParseInt(value.substr(colon + 1, x - colon - 1), src.cellWidth) ||
        !ParseInt(value.substr(x + 1), src.cellHeight))
        throw UsageError{"--font takes N=FILE:WxH with N from 0 to 15, not \"" + value + "\""};
    src.path = value.substr(eq + 1, colon - eq - 1);
    return src;
}

// Returns the exit status, so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "q7romgen: %s\n", message.c_str());
    return 1;
}

int Convert(const std::string& fontPath, int first, int last, const std::string& out) {
    auto font = ReadFontFile(fontPath);
    if (!font)
        return Fail(font.error);
    const SourceFont subset = SubsetFont(*font.value, first, last);
    // Only the file name goes into the BDF comment, so the output does not depend on the folder
    // the font was read from.
    const std::string source = std::filesystem::path(fontPath).filename().string();
    const std::string text =
        WriteBdf(subset, {"Converted by q7romgen from " + source + ", characters " +
                          std::to_string(first) + " to " + std::to_string(last) + "."});
    const auto written = WriteFileWhole(out, std::string_view(text));
    return written ? 0 : Fail(written.Message());
}

// The standard fonts: the source tree's while it is there, else those installed with the
// tool (share/q7trellon/fonts beside an installed bin/).
std::string StandardFontDir() {
    // With an error code the directory test does not throw; a path that cannot be examined simply
    // counts as absent.
    std::error_code ec;
    if (std::filesystem::is_directory(Q7_ROMGEN_FONT_DIR, ec))
        return Q7_ROMGEN_FONT_DIR;
    char exe[4096] = {};
    // readlink adds no terminating zero. The zeroed buffer and the one byte held back supply it.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return Q7_ROMGEN_FONT_DIR;
    const std::filesystem::path folder = std::filesystem::path(exe).parent_path();
    // Plain concatenation: the separator before "fonts" has to come from DataFolder.
    return q7::DataFolder(folder.string()) + "fonts";
}

// Builds the recipe's image (with the fonts of --font, numbered from 0, when given) and
// writes it to out. The exit status.
int BuildAndWrite(RomRecipe& r, const std::vector<std::pair<int, RomFontSource>>& fontOptions,
                  const std::string& fontDir, const std::string& out, bool verbose) {
    // Fonts given by option replace the recipe's whole list, including a preset's; they are not
    // merged into it. They may come in any order, and a repeated number keeps the last file given.
    if (!fontOptions.empty()) {
        std::vector<RomFontSource> fonts;
        for (const auto& [index, src] : fontOptions) {
            if (static_cast<std::size_t>(index) >= fonts.size())
                fonts.resize(static_cast<std::size_t>(index) + 1);
            fonts[static_cast<std::size_t>(index)] = src;
        }
        // Slots created by resize but never assigned have an empty path. Options for fonts 0 and 2
        // make three slots, and slot 1 is reported as missing.
        for (std::size_t f = 0; f < fonts.size(); ++f)
            if (fonts[f].path.empty())
                throw UsageError{"fonts are numbered from 0 without gaps; font " +
                                 std::to_string(f) + " is missing"};
        r.fonts = fonts;
    } else if (r.fonts.empty()) {
        // Reached when neither the recipe nor the command line names a font.
        r.fonts = StandardFonts(fontDir);
    }

    auto built = BuildRom(r);
    if (!built)
        return Fail(built.error);
    for (const auto& w : built.value->warnings)
        std::fprintf(stderr, "q7romgen: warning: %s\n", w.c_str());
    auto bytes = WriteRomImage(built.value->image);
    if (!bytes)
        return Fail(r.name + ": " + bytes.error);
    // The output is touched only here, after both the build and the layout have succeeded, so a
    // refused image leaves an existing file alone.
    if (const auto written = WriteFileWhole(out, *bytes.value); !written)
        return Fail(written.Message());
    // The summary goes to stdout, warnings to stderr. It reads like "a.Q7Rom: small layout, 4
    // fonts: 0 - 5x7 (96 chars from 32), 1 - 8x8 ...".
    if (verbose) {
        const RomImage& image = built.value->image;
        std::printf("%s: %s layout, %d fonts", out.c_str(), image.large ? "large" : "small",
                    image.fontCount);
        for (int f = 0; f < image.fontCount; ++f)
            std::printf("%s %d - %dx%d (%d chars from %d)", f ? "," : ":", f,
                        image.fonts[f].cellWidth, image.fonts[f].cellHeight,
                        image.fonts[f].charCount, image.fonts[f].firstChar);
        std::printf("\n");
    }
    return 0;
}

// Makes two passes: the first picks up only the fonts folder, which preset lookup needs, the
// second handles the rest. The character range and the font options are held apart from the recipe
// until the loop ends, because their use depends on options that may come later.
int Run(const std::vector<std::string>& args) {
    std::string fontDir = StandardFontDir();
    std::string out;
    std::string convert;
    bool verbose = false;
    bool listPresets = false;
    bool haveChars = false;
    int first = 32;
    int last = 127;
    std::optional<RomRecipe> recipe;
    std::vector<std::pair<int, RomFontSource>> fontOptions;
    bool haveLayout = false, haveWidth = false, haveHeight = false, haveType = false,
         haveName = false;

    // Options before --preset apply to it as well, so collect the preset name first.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--fonts-dir")
            fontDir = args[i + 1];

    RomRecipe manual;
    // Evaluated anew on each use and returns a reference, so field options that follow a preset
    // edit the preset's copy in place.
    auto current = [&]() -> RomRecipe& { return recipe ? *recipe : manual; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--verbose") {
            verbose = true;
            continue;
        }
        if (a == "--list-presets") {
            listPresets = true;
            continue;
        }
        // Options without a value were handled above, so whatever arrives here needs a following
        // argument. The check makes the read of the next one valid.
        if (i + 1 >= args.size())
            throw UsageError{a.starts_with("--") ? a + " needs a value"
                                                 : "unexpected argument \"" + a + "\""};
        const std::string& v = args[++i];
        if (a == "--preset") {
            // A later preset replaces the earlier one together with the edits made to it.
            recipe = FindPreset(v, fontDir);
            if (!recipe)
                throw UsageError{"no preset \"" + v + "\"; see --list-presets"};
            // A preset supplies all five required fields, which satisfies the completeness check
            // after the loop.
            haveLayout = haveWidth = haveHeight = haveType = haveName = true;
        } else if (a == "--layout") {
            if (v != "small" && v != "large")
                throw UsageError{"--layout is small or large, not \"" + v + "\""};
            current().large = v == "large";
            haveLayout = true;
        } else if (a == "--width") {
            // This only rejects absurd sizes; the list of panel sides in the usage text is not
            // checked here.
            current().width = Number(a, v, 1, 4096);
            haveWidth = true;
        } else if (a == "--height") {
            current().height = Number(a, v, 1, 4096);
            haveHeight = true;
        } else if (a == "--device-type") {
            // The full word is accepted because the layout may not be known yet. WriteRomImage
            // later limits a small image to one byte.
            current().deviceType = Number(a, v, 0, 0xFFFF);
            haveType = true;
        } else if (a == "--name") {
            current().name = v;
            haveName = true;
        } else if (a == "--xres-text") {
            current().xResText = v;
        } else if (a == "--yres-text") {
            current().yResText = v;
        } else if (a == "--orientation") {
            // Taken for either layout, but WriteRomImage stores it only in a large image.
            current().orientation = Number(a, v, 247, 250);
        } else if (a == "--chars") {
            CharRange(v, first, last);
            haveChars = true;
        } else if (a == "--font") {
            int index = 0;
            RomFontSource src = FontOption(v, index);
            fontOptions.emplace_back(index, src);
        } else if (a == "--fonts-dir") {
            // taken above
        } else if (a == "--out") {
            out = v;
        } else if (a == "--convert") {
            convert = v;
        } else {
            throw UsageError{"unknown option \"" + a + "\""};
        }
    }

    // Handled before the check for an output file, as listing writes none.
    if (listPresets) {
        for (const auto& p : Presets(fontDir))
            std::printf("%-16s %s %dx%d, device type %d\n", p.name.c_str(),
                        p.large ? "large" : "small", p.width, p.height, p.deviceType);
        return 0;
    }
    if (out.empty())
        throw UsageError{"--out FILE is required"};
    // Conversion needs no recipe, so it branches off before the required fields are checked. It
    // asks for an explicit range although first and last hold defaults.
    if (!convert.empty()) {
        if (!haveChars)
            throw UsageError{"--convert needs --chars FIRST-LAST"};
        return Convert(convert, first, last, out);
    }

    if (!haveLayout || !haveWidth || !haveHeight || !haveType || !haveName)
        throw UsageError{"give --preset, or all of --layout, --width, --height, --device-type "
                         "and --name"};
    RomRecipe& r = current();
    // A preset keeps its own range. For a manual recipe the default waits until the layout is
    // known: 96 characters for small, 224 for large, both even as narrow fonts in a large image
    // require.
    if (!recipe) {
        r.firstChar = 32;
        r.lastChar = r.large ? 255 : 127;
    }
    // An explicit range comes last, so it overrides both the preset's range and the default.
    if (haveChars) {
        r.firstChar = first;
        r.lastChar = last;
    }
    return BuildAndWrite(r, fontOptions, fontDir, out, verbose);
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        // Usage errors add a pointer to the help text, unlike the messages printed by Fail.
        std::fprintf(stderr, "q7romgen: %s\nTry q7romgen --help.\n", e.message.c_str());
        return 2;
    }
}
