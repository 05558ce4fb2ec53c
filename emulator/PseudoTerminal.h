#pragma once
// The emulator's side of its line and what it leaves on disk: the pseudo-terminal, the
// --link symlink to it, and the --trace file.

#include "link/Result.h"

#include <cstdio>
#include <string>

namespace q7emu {

// The master side, and one slave descriptor of our own: while it stays open the tool may
// close and reopen the port without hanging the terminal up.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;

    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    // Raw 8N1 at 9600, the master side non-blocking.
    q7::Status Open();
};

// --link: a symlink that is replaced when stale and removed at exit, never a real file.
class Link {
  public:
    Link() = default;
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    q7::Status Make(const std::string& linkPath, const std::string& target);

  private:
    std::string m_path;
    std::string m_target;
};

// --trace: one line per received unit, flushed per line. Without a path nothing is
// written.
class Trace {
  public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    q7::Status Open(const std::string& path);
    void Line(const std::string& text);

  private:
    std::FILE* m_file = nullptr;
};

} // namespace q7emu
