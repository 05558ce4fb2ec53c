// The runner finds its folders without Qt: they must be the folders the window's Qt
// finds for "Q7 Trellon".

#include "platform/StandardFolders.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets a variable (or unsets it, for nullopt) for the life of the object.
class EnvVar {
  public:
    // Keeps the name as a pointer, so the text must outlive the object; the tests pass literals.
    // The old value is copied into a string because a later setenv or unsetenv may invalidate what
    // getenv returned.
    EnvVar(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        // An empty string counts as a value: "" sets the variable to nothing, while nullopt
        // removes it.
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would put the old value back a second time, possibly over a newer setting.
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The two variables hold no expected path, since Qt's answer under the same settings is the
// expectation.
struct FolderCase {
    const char* name;
    std::optional<std::string> xdgConfigHome;
    std::optional<std::string> home;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigFolderCases : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ConfigFolderCases, IsTheWindowsFolder) {
    const FolderCase& c = GetParam();
    // Qt builds the application name into this location, so the name must be set before the query.
    // It belongs to the whole process and is put back at the end; EXPECT_EQ lets a failing case
    // reach that line too.
    const QString oldName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("Q7 Trellon");
    // Both objects live until the test ends, so Qt and UserConfigFolder read the same environment.
    const EnvVar xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
    const EnvVar home("HOME", c.home);
    QString qt = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // UserConfigFolder ends its path with a slash, so Qt's path is brought to that form before
    // comparing.
    if (!qt.endsWith('/'))
        qt += '/';
    EXPECT_EQ(q7::UserConfigFolder(), qt.toStdString());
    QCoreApplication::setApplicationName(oldName);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ConfigFolderCases,
    ::testing::Values(FolderCase{"BothSet", "/tmp/q7cfg", "/home/user"},
                      FolderCase{"HomeOnly", std::nullopt, "/home/user"},
                      FolderCase{"EmptyConfigHome", "", "/home/user"},
                      FolderCase{"ConfigHomeWithSlash", "/tmp/q7cfg/", "/home/user"},
                      FolderCase{"RelativeConfigHome", "q7cfg", "/home/user"},
                      FolderCase{"UntidyHome", std::nullopt, "/home//user/./x/../"},
                      FolderCase{"RootHome", std::nullopt, "/"},
                      FolderCase{"RelativeHome", std::nullopt, "somewhere/home"},
                      FolderCase{"NoHome", std::nullopt, std::nullopt},
                      FolderCase{"EmptyHome", std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolFolder, IsTheExecutablesFolder) {
    EXPECT_EQ(q7::ToolFolder(), QCoreApplication::applicationDirPath().toStdString() + "/");
}

} // namespace
