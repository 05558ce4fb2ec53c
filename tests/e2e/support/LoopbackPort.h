#pragma once
// Loopback ports for the servers a test starts (ser2net's accepters, the emulator's
// --listen), reserved for the test process.

namespace q7e2e {

// A loopback port nobody listens on and no other test process holds; 0 when none.
// Taken outside the range the kernel hands out by itself (port 0, outgoing
// connections), so no other socket can take it before the server binds it; and held
// until this process ends, so a server stopped and started again on it finds it free.
int FreeLoopbackPort();

// A socket listening on a loopback port the kernel picks, for a server a test plays
// itself; its port goes to `port`. -1 when it cannot listen.
int ListenOnLoopback(int backlog, int& port);

} // namespace q7e2e
