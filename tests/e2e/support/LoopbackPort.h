#pragma once
// Loopback ports for the servers a test starts (ser2net's accepters, the emulator's
// --listen), reserved for the test process.

namespace q7e2e {

// A loopback port nobody listens on and no other test process holds; 0 when none.
// Taken outside the range the kernel hands out by itself (port 0, outgoing
// connections), so no other socket can take it before the server binds it; and held
// until this process ends, so a server stopped and started again on it finds it free.
int FreeLoopbackPort();

} // namespace q7e2e
