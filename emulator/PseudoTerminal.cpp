/*
 * Opens the emulator's pseudo-terminal, makes a symlink to a given target and writes the trace
 * file. Each class holds its resource until its destructor gives it back, and failures come back
 * as a Status, mostly with the system's error text. Pty's path is filled in by Open, so Open has
 * to come before any use of it.
 */
#include "PseudoTerminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace q7emu {
namespace {

// Reads errno, so it has to run before another call can overwrite it.
std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

Pty::~Pty() {
    if (slave >= 0)
        close(slave);
    if (master >= 0)
        close(master);
}

q7::Status Pty::Open() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return q7::Fail(SystemError("cannot open a pseudo-terminal"));
    char name[256] = {};
    if (ptsname_r(master, name, sizeof name) != 0)
        return q7::Fail(SystemError("cannot name the pseudo-terminal"));
    path = name;
    slave = open(name, O_RDWR | O_NOCTTY);
    if (slave < 0)
        return q7::Fail(SystemError("cannot open " + path));
    // Raw 8N1 at 9600 before anyone else opens it, so nothing is echoed or translated.
    termios settings{};
    if (tcgetattr(slave, &settings) == 0) {
        cfmakeraw(&settings);
        settings.c_cflag |= CLOCAL | CREAD;
        cfsetspeed(&settings, B9600);
        tcsetattr(slave, TCSANOW, &settings);
    }
    // Keeps a read of the master from blocking when nothing has arrived.
    const int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    return q7::Success();
}

q7::Status Link::Make(const std::string& linkPath, const std::string& target) {
    struct stat st {};
    // lstat looks at the link itself, so one whose target is gone is still found and replaced.
    if (lstat(linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return q7::Fail(linkPath + " exists and is not a symlink; not replacing it");
        unlink(linkPath.c_str());
    }
    if (symlink(target.c_str(), linkPath.c_str()) != 0)
        return q7::Fail(SystemError("cannot make the symlink " + linkPath));
    // Stored only after success: the destructor does nothing while m_path is empty.
    m_path = linkPath;
    m_target = target;
    return q7::Success();
}

Link::~Link() {
    if (m_path.empty())
        return;
    // Only our own link: another emulator may have taken the name meanwhile.
    char target[4096] = {};
    // readlink adds no terminator; the text's length is n.
    const ssize_t n = readlink(m_path.c_str(), target, sizeof target - 1);
    if (n >= 0 && m_target == std::string(target, static_cast<std::size_t>(n)))
        unlink(m_path.c_str());
}

q7::Status Trace::Open(const std::string& path) {
    // Success with m_file left null, which turns Line into a no-op.
    if (path.empty())
        return q7::Success();
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file)
        return q7::Fail(SystemError("cannot write the trace " + path));
    return q7::Success();
}

Trace::~Trace() {
    if (m_file)
        std::fclose(m_file);
}

void Trace::Line(const std::string& text) {
    if (!m_file)
        return;
    std::fputs(text.c_str(), m_file);
    std::fputc('\n', m_file);
    std::fflush(m_file);
}

} // namespace q7emu
