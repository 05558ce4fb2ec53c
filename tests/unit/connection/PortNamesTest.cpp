/*
 * Checks how serial devices get readable names, how the first image list is built and how a
 * message text gets its severity. The port tests build a small device tree of real files and
 * symbolic links in a temporary folder, so the lookups run against the file system itself. The
 * image test first asks for the list with no image folder present, then creates that folder and
 * asks again. The severity test is a plain table of texts.
 */
#include "connection/PortNames.h"
#include "connection/RomList.h"
#include "link/MessageKind.h"

#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A fake /dev: two device files, and a by-id folder with links to them and one
// dangling link of a device that went away.
struct FakeDev {
    // Must stay the first member: the initializers of the paths below call dir.Path(), and members
    // are built in declaration order.
    q7test::TempDir dir;
    fs::path byId = dir.Path() / "serial" / "by-id";
    fs::path usb0 = dir.Path() / "ttyUSB0";
    fs::path acm0 = dir.Path() / "ttyACM0";
    FakeDev() {
        fs::create_directories(byId);
        std::ofstream(usb0).put('\0');
        std::ofstream(acm0).put('\0');
        // A relative target is resolved from the folder holding the link, so two steps up from
        // serial/by-id lead back to the temporary root. The next link uses an absolute target, so
        // both forms are covered.
        fs::create_symlink("../../ttyUSB0", byId / "usb-Maker_Module_A1-if00-port0");
        fs::create_symlink(acm0, byId / "usb-Other_Board_7-if00");
        fs::create_symlink("../../ttyUSB9", byId / "usb-Gone_Away-if00");
    }
    // Resolves links in the temporary path itself, since the link map is keyed by canonical device
    // paths. fs::canonical throws for a path that does not exist, so pass only files that were
    // created.
    std::string Canon(const fs::path& p) const { return fs::canonical(p).string(); }
};

TEST(PortNames, LinksResolveToTheirDevices) {
    FakeDev dev;
    const auto links = q7::ReadByIdLinks(dev.byId.string());
    ASSERT_EQ(links.size(), 2u); // the dangling link is left out
    EXPECT_EQ(links.at(dev.Canon(dev.usb0)),
              (dev.byId / "usb-Maker_Module_A1-if00-port0").string());
    EXPECT_EQ(links.at(dev.Canon(dev.acm0)), (dev.byId / "usb-Other_Board_7-if00").string());
    // A by-id folder that does not exist gives an empty map instead of an error.
    EXPECT_TRUE(q7::ReadByIdLinks((dev.dir.Path() / "none").string()).empty());
}

TEST(PortNames, ByIdNameOfADeviceOrALink) {
    FakeDev dev;
    const std::string folder = dev.byId.string();
    const std::string link = (dev.byId / "usb-Maker_Module_A1-if00-port0").string();
    EXPECT_EQ(q7::ByIdNameOf(dev.Canon(dev.usb0), folder), link);
    // A link passed in place of a device comes back unchanged.
    EXPECT_EQ(q7::ByIdNameOf(link, folder), link);
    EXPECT_EQ(q7::ByIdNameOf((dev.dir.Path() / "ttyS0").string(), folder), "");
    // The port choice may hold a text that is no path; like an empty string, it has no link name.
    EXPECT_EQ(q7::ByIdNameOf("No Display", folder), "");
    EXPECT_EQ(q7::ByIdNameOf("", folder), "");
}

TEST(PortNames, ListTextPutsTheLinkNameBesideThePath) {
    EXPECT_EQ(q7::PortListText("/dev/ttyUSB0", "/dev/serial/by-id/usb-Maker_A1-if00"),
              "/dev/ttyUSB0  (usb-Maker_A1-if00)");
    EXPECT_EQ(q7::PortListText("/dev/ttyS0", ""), "/dev/ttyS0");
}

TEST(RomList, FirstRunListsEveryBundledImageDefaultFirst) {
    q7test::TempDir dir;
    const std::string tool = dir.Path().string() + "/";
    // The default entry is listed even though its file does not exist yet.
    EXPECT_EQ(q7::FirstRunRomEntries(tool), std::vector<std::string>{q7::DefaultRomEntry(tool)});
    const fs::path folder = fs::path(q7::DefaultRomEntry(tool)).parent_path();
    fs::create_directories(folder);
    for (const char* name :
         {"Vireon-240x320.Q7Rom", "Dv-128-K1.Q7Rom", "Dv-96-K1.Q7Rom", "notes.txt"})
        std::ofstream(folder / name).put('\0');
    fs::create_directories(folder / "sub.Q7Rom"); // a folder is no image
    // The default image appears once, at the top, although the folder scan meets it too. The
    // others follow by name, not in the order of creation: Vireon was made before Dv-96 but comes
    // after it.
    EXPECT_EQ(
        q7::FirstRunRomEntries(tool),
        (std::vector<std::string>{q7::DefaultRomEntry(tool), (folder / "Dv-96-K1.Q7Rom").string(),
                                  (folder / "Vireon-240x320.Q7Rom").string()}));
}

TEST(MessageKind, FailuresAreErrorsAndRefusalsWarnings) {
    const struct {
        const char* text;
        q7::MessageKind kind;
    } cases[] = {
        {"Autobaud failed", q7::MessageKind::Error},
        {"Open error on /dev/ttyUSB0 Permission denied", q7::MessageKind::Error},
        {"Cannot write /tmp/x.bmp: No space left on device", q7::MessageKind::Error},
        {"Comm port not available", q7::MessageKind::Error},
        {"Please select a valid Q7Rom Image first", q7::MessageKind::Warning},
        {"Cannot Simulate a Joystick", q7::MessageKind::Error},
        {"There is no simulated screen to save yet: open a link first", q7::MessageKind::Warning},
        {"Test complete, 12 sectors verified", q7::MessageKind::Information},
    };
    // The kind is derived from the text alone, so rewording a message can change how it is shown.
    for (const auto& c : cases)
        EXPECT_EQ(q7::MessageKindOf(c.text), c.kind) << c.text;
}

} // namespace
