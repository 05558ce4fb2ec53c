// The emulator's card and line pacing, over its pseudo-terminal with plain terminal I/O.

#include "Emulator.h"

#include "link/Bytes.h"
#include "q7test/ByteLists.h"
#include "q7test/TempDir.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

using namespace std::chrono_literals;
using q7::ByteString;
using q7e2e::Emulator;
using q7test::B;
using q7test::Cat;
using Steady = std::chrono::steady_clock;

// The PC's end of the line, raw 8N1.
class Line {
  public:
    Line(const std::string& path, speed_t speed) {
        m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return;
        termios t{};
        tcgetattr(m_fd, &t);
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        cfsetspeed(&t, speed);
        tcsetattr(m_fd, TCSANOW, &t);
    }
    ~Line() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Ok() const { return m_fd >= 0; }
    void Write(const ByteString& bytes) {
        for (std::size_t put = 0; put < bytes.size();) {
            const ssize_t n = ::write(m_fd, bytes.data() + put, bytes.size() - put);
            if (n > 0)
                put += static_cast<std::size_t>(n);
            else
                ::poll(nullptr, 0, 1);
        }
    }
    // Until count bytes have come or `within` has passed.
    ByteString Read(std::size_t count, std::chrono::milliseconds within = 5000ms) {
        ByteString got;
        const auto deadline = Steady::now() + within;
        while (got.size() < count && Steady::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            ::poll(&p, 1, 10);
            q7::Byte chunk[4096];
            const ssize_t n = ::read(m_fd, chunk, std::min(sizeof chunk, count - got.size()));
            if (n > 0)
                got.insert(got.end(), chunk, chunk + n);
        }
        return got;
    }

  private:
    int m_fd = -1;
};

double SecondsSince(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

std::unique_ptr<Emulator> Start(std::vector<std::string> options) {
    auto emulator = std::make_unique<Emulator>(std::move(options));
    EXPECT_FALSE(emulator->SlavePath().empty()) << emulator->Error();
    return emulator;
}

// Paced, a reply takes its line time at the speed the PC set, and so does a long command
// before it is answered; "Q" is not needed, the terminal's own setting counts. (Loose
// lower bounds: a test checks that pacing happens, the benchmark how exact it is.)
TEST(EmulatorPace, BothDirectionsTakeTheirLineTime) {
    auto emulator = Start({"--pace"});
    ASSERT_FALSE(emulator->SlavePath().empty());
    Line slow(emulator->SlavePath(), B9600);
    ASSERT_TRUE(slow.Ok());

    // 512 bytes out at 9600 baud: 533 ms.
    auto start = Steady::now();
    slow.Write(B({'X', 0, 3}));
    EXPECT_EQ(slow.Read(512).size(), 512u);
    const double pageAt9600 = SecondsSince(start);
    EXPECT_GT(pageAt9600, 0.45);

    // 517 bytes in before the acknowledgement: 539 ms.
    start = Steady::now();
    slow.Write(Cat(B({'@', 'W', 0, 0, 1}), ByteString(512, 0x5A)));
    EXPECT_EQ(slow.Read(1), B({6}));
    EXPECT_GT(SecondsSince(start), 0.45);

    Line fast(emulator->SlavePath(), B115200); // 12 times the rate
    start = Steady::now();
    fast.Write(B({'X', 0, 3}));
    EXPECT_EQ(fast.Read(512).size(), 512u);
    EXPECT_LT(SecondsSince(start), pageAt9600 / 2);
}

ByteString FileWrite(const std::string& name, std::uint32_t size) {
    ByteString c = {'@', 't', 0x40 | 10};
    c.insert(c.end(), name.begin(), name.end());
    c.push_back(0);
    for (int shift = 24; shift >= 0; shift -= 8)
        c.push_back(static_cast<q7::Byte>(size >> shift));
    return c;
}
ByteString FileRead(const std::string& name) {
    ByteString c = {'@', 'a', 0};
    c.insert(c.end(), name.begin(), name.end());
    c.push_back(0);
    return c;
}

// A file and a sector written in one run are there in the next.
TEST(EmulatorCard, KeptInItsFolderBetweenRuns) {
    q7test::TempDir dir;
    const std::string folder = dir.File("card");
    const ByteString data = B("twenty-five bytes of text");
    {
        auto emulator = Start({"--model", "vireon-240x320", "--card", folder});
        Line line(emulator->SlavePath(), B115200);
        line.Write(FileWrite("Notes.txt", 25));
        EXPECT_EQ(line.Read(1), B({6}));
        for (std::size_t p = 0; p < data.size(); p += 10) {
            line.Write(ByteString(data.begin() + static_cast<long>(p),
                                  data.begin() + static_cast<long>(std::min(p + 10, data.size()))));
            EXPECT_EQ(line.Read(1), B({6}));
        }
        line.Write(Cat(B({'@', 'W', 0x01, 0x00, 0x00}), ByteString(512, 0xA5)));
        EXPECT_EQ(line.Read(1), B({6}));
        emulator->Stop();
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/Notes.txt"));
    auto emulator = Start({"--model", "vireon-240x320", "--card", folder});
    Line line(emulator->SlavePath(), B115200);
    line.Write(FileRead("NOTES.TXT"));
    EXPECT_EQ(line.Read(4), B({0, 0, 0, 25}));
    line.Write(B({6}));
    EXPECT_EQ(line.Read(26), Cat(data, B({6})));
    line.Write(B({'@', 'R', 0x01, 0x00, 0x00}));
    EXPECT_EQ(line.Read(512), ByteString(512, 0xA5));
}

// Names that would leave the folder or follow a link out of it are refused at once, and
// nothing outside the folder changes.
TEST(EmulatorCard, NamesStayInsideTheFolder) {
    q7test::TempDir dir;
    const std::string folder = dir.File("card");
    std::filesystem::create_directory(folder);
    const std::string outside = dir.WriteFile("outside.txt", B("keep"));
    std::filesystem::create_symlink(outside, folder + "/link.txt");

    auto emulator = Start({"--model", "vireon-240x320", "--card", folder});
    Line line(emulator->SlavePath(), B115200);
    for (const std::string name : {"../outside.txt", "link.txt", "..", "/tmp/x"}) {
        line.Write(FileWrite(name, 4));
        EXPECT_EQ(line.Read(1), B({0x15})) << name;
        line.Write(FileRead(name));
        EXPECT_EQ(line.Read(1), B({0x15})) << name;
    }
    line.Write(Cat(B({'@', 'e'}), B({'l', 'i', 'n', 'k', '.', 't', 'x', 't', 0})));
    EXPECT_EQ(line.Read(1), B({0x15}));
    line.Write(B({'U'}));
    EXPECT_EQ(line.Read(1), B({6})); // back at its commands
    EXPECT_EQ(q7test::TempDir::Read(outside), B("keep"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/link.txt"));
}

// A slow listing trickles: its line comes one pause after the command, its final byte
// one more pause later.
TEST(EmulatorCard, SlowListingTrickles) {
    auto emulator = Start({"--model", "vireon-240x320", "--fault", "listing-delay=200"});
    Line line(emulator->SlavePath(), B115200);
    line.Write(FileWrite("A.TXT", 0));
    EXPECT_EQ(line.Read(2), B({6, 6}));
    const auto start = Steady::now();
    line.Write(B({'@', 'd', '*', 0}));
    EXPECT_EQ(line.Read(6), B("A.TXT\n"));
    const double lineAt = SecondsSince(start);
    EXPECT_GT(lineAt, 0.15);
    EXPECT_EQ(line.Read(1), B({6}));
    EXPECT_GT(SecondsSince(start) - lineAt, 0.15);
}

TEST(EmulatorCard, UnusableFolderStopsTheEmulatorWithAMessage) {
    q7test::TempDir dir;
    const std::string file = dir.WriteFile("plain", B("x"));
    Emulator emulator({"--card", file});
    EXPECT_TRUE(emulator.SlavePath().empty());
    EXPECT_NE(emulator.Error().find("the card folder " + file), std::string::npos)
        << emulator.Error();
}

} // namespace
