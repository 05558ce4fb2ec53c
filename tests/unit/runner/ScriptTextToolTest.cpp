// --list and --assemble: a script object listed and assembled again is the same file; a
// text with errors says where and writes nothing.

#include "runner/ScriptTextTool.h"

#include "q7test/TempDir.h"
#include "runner/Runner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A helper that returns a value cannot use ASSERT, so a refused command line is reported with the
// parser's own error and default options are returned to let the test finish.
q7::RunnerOptions Parse(const std::vector<std::string>& args) {
    const q7::RunnerParse parsed = q7::ParseRunnerArguments(args);
    EXPECT_TRUE(parsed.options) << parsed.error;
    return parsed.options.value_or(q7::RunnerOptions{});
}

// Binary mode keeps "\n" as one byte on every platform. The unnamed stream is destroyed at the end
// of the statement, so the file is closed before the tool opens it.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ScriptTextTool, ListThenAssembleWritesTheSameScript) {
    q7test::TempDir dir;
    // Class 1: a circle with two-byte coordinates, a goto back to it, the exit.
    const q7::ByteString script{'C',  0x01, 0x2C, 0x00, 0x40, 0x00, 0x20, 0xF8,
                                0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0C};
    // The circle takes 9 bytes: 0x012C is x=300, 0x0040 y=64, 0x0020 r=32 and 0xF800 the color.
    // The goto and the exit follow.
    const std::string object = dir.WriteFile("in.Q7ScrpObj", script);

    std::ostringstream listing, err;
    ASSERT_EQ(q7::RunScriptText(Parse({"--list", object, "--class", "1"}), listing, err),
              q7::RunnerOk)
        << err.str();
    EXPECT_NE(listing.str().find("C x=300 y=64 r=32 color=#F800"), std::string::npos);
    // The goto's target 0:0 is listed as a label, not as a number, and the assembler has to turn
    // L0 back into four zero bytes.
    EXPECT_NE(listing.str().find("0x0B to=L0"), std::string::npos);

    // The text carries its class: no --class needed to read it back.
    WriteText(dir.File("in.txt"), listing.str());
    std::ostringstream out;
    ASSERT_EQ(
        q7::RunScriptText(
            Parse({"--assemble", dir.File("in.txt"), "--record", dir.File("out.txt")}), out, err),
        q7::RunnerOk)
        << err.str();
    // The output was named out.txt, yet the bytes are found under the script object extension,
    // which replaces the one given.
    EXPECT_EQ(q7test::TempDir::Read(dir.File("out.Q7ScrpObj")), script);
}

TEST(ScriptTextTool, TextWithErrorsWritesNothing) {
    q7test::TempDir dir;
    // The second line is nine characters long and has no r, so the error is expected at column 10,
    // just past its end.
    WriteText(dir.File("bad.txt"), "E\nC x=1 y=2\n");
    // The output exists beforehand, so a failed run that emptied or rewrote it would show.
    const std::string out = dir.WriteFile("out.Q7ScrpObj", {0x45, 0x0C});
    std::ostringstream listing, err;
    EXPECT_EQ(q7::RunScriptText(Parse({"--assemble", dir.File("bad.txt"), "--record", out}),
                                listing, err),
              q7::RunnerFileError);
    EXPECT_NE(err.str().find(dir.File("bad.txt") + ":2:10: expected field 'r' of C"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(q7test::TempDir::Read(out), (q7::ByteString{0x45, 0x0C})); // as it was
}

TEST(ScriptTextTool, MissingFilesAndMixedModes) {
    std::ostringstream out, err;
    EXPECT_EQ(q7::RunScriptText(Parse({"--list", "/nonexistent/a.Q7ScrpObj"}), out, err),
              q7::RunnerFileError);
    EXPECT_NE(err.str().find("/nonexistent/a.Q7ScrpObj"), std::string::npos);

    // The message below reads args[2], so a list added here needs at least three words.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--list", "a", "--assemble", "b"},
          {"--list", "a", "--send", "45"},
          {"--assemble", "a", "--port", "/dev/ttyS0"},
          {"--list", "a", "--record", "b"},
          {"--class", "1", "--script", "a"},
          {"--list", "a", "--class", "7"}}) {
        EXPECT_FALSE(q7::ParseRunnerArguments(args).options) << args[0] << " " << args[2];
    }
}

} // namespace
