// The runner's output: log lines buffered, a message always after the lines before it.

#include "runner/RunnerOutput.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <streambuf>
#include <string>

namespace {

// One terminal that stdout and stderr both write to. Stdout's text stays in its pipe
// buffer until flushed; stderr's arrives at once.
struct Terminal {
    // Declared first, since the two buffers keep references to it and the streams pointers to the
    // buffers; members are built in this order.
    std::string screen;

    class Buffered : public std::streambuf {
      public:
        explicit Buffered(std::string& screen) : m_screen(screen) {}
        std::string held;

      protected:
        // No put area is set, so single characters arrive here one at a time and whole strings in
        // xsputn. A result other than eof tells the stream that the write worked.
        int overflow(int c) override {
            if (c != traits_type::eof())
                held += static_cast<char>(c);
            return c;
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            held.append(s, static_cast<std::size_t>(n));
            return n;
        }
        // Reached through a flush of the stream. The held text is cleared, or the next flush would
        // show it a second time.
        int sync() override {
            m_screen += held;
            held.clear();
            return 0;
        }

      private:
        std::string& m_screen;
    };
    class Direct : public std::streambuf {
      public:
        explicit Direct(std::string& screen) : m_screen(screen) {}

      protected:
        int overflow(int c) override {
            if (c != traits_type::eof())
                m_screen += static_cast<char>(c);
            return c;
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            m_screen.append(s, static_cast<std::size_t>(n));
            return n;
        }

      private:
        std::string& m_screen;
    };

    Buffered outBuf{screen};
    Direct errBuf{screen};
    std::ostream out{&outBuf};
    std::ostream err{&errBuf};
};

TEST(RunnerOutput, LinesWaitInTheBufferAndAMessageComesAfterThem) {
    Terminal t;
    {
        // The inner block ends the output's life before the last checks, so they see what its
        // destructor flushed.
        q7::RunnerOutput output(t.out, t.err);
        output.Line("Erase Screen 0.000 [45] <No Display>");
        output.Line("Put Pixel 0.000 [50 01 02 F8 00] <No Display>");
        EXPECT_EQ(t.screen, "") << "a line was flushed on its own";
        // The message goes to the unbuffered stream, so the waiting lines have to be flushed
        // first, or it would appear above them.
        output.Message("Please select a valid Q7Rom Image first");
        EXPECT_EQ(t.screen, "Erase Screen 0.000 [45] <No Display>\n"
                            "Put Pixel 0.000 [50 01 02 F8 00] <No Display>\n"
                            "message: Please select a valid Q7Rom Image first\n");
        output.Line("No Display Closed");
        // Diagnostic text appears as given, without the "message: " prefix and with the caller's
        // own newline.
        output.Diagnostic("question: Overwrite? (answered yes)\n");
        output.Line("the last line");
    }
    // The rest is flushed at the end.
    EXPECT_EQ(t.outBuf.held, "");
    EXPECT_TRUE(t.screen.ends_with("No Display Closed\n"
                                   "question: Overwrite? (answered yes)\n"
                                   "the last line\n"))
        << t.screen;
}

TEST(RunnerOutput, LogFileHoldsTheSameLines) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("q7-runner-output-" + std::to_string(::getpid()) + ".log");
    Terminal t;
    const auto read = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    {
        // The block closes the stream, so the old text is in the file before the log is opened.
        std::ofstream old(path, std::ios::binary);
        old << "an older log\n";
    }
    {
        q7::RunnerOutput output(t.out, t.err);
        ASSERT_TRUE(output.OpenLogFile(path.string()).Ok());
        output.Line("one");
        output.Message("between");
        output.Line("two");
        output.Flush();
        // The older file stays until the run's whole log is in place.
        EXPECT_EQ(read(), "an older log\n");
        // Until this call the new log isn't at the final path; afterwards it has replaced the old
        // text instead of being added to it.
        ASSERT_TRUE(output.FinishLogFile().Ok());
    }
    // Messages are in the file with the lines around them.
    EXPECT_EQ(read(), "one\nmessage: between\ntwo\n");
    std::filesystem::remove(path);

    // A folder can't be opened as a log file, and the failure has to come back as a result.
    q7::RunnerOutput output(t.out, t.err);
    EXPECT_FALSE(output.OpenLogFile(std::filesystem::temp_directory_path().string()).Ok());
}

} // namespace
