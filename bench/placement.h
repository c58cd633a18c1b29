#pragma once
// Where a benchmark's processes run. Waking a process on another CPU costs far more than the
// work of a small request on a virtual machine, so every benchmark runs in two placements and
// says which: "two CPUs", the servers on one CPU and the client on another, and "one CPU",
// all on one, where the figures show the software's own cost.
//
// ZEL_BENCH_PLACEMENT=two (the default) or one chooses; the CPUs are the first two this
// process may run on (`taskset -c A,B` picks them), or ZEL_BENCH_CPUS="A,B". Init passes its
// choice on in ZEL_BENCH_CPUS, so that benchmark programs started by this one keep the same
// CPUs after this one is pinned.

#include <string>

namespace benchplace {

// Pins this thread (and so every thread and process it starts later) to the client's CPU and
// prints the placement, prefixed with NAME. False, after a message, when it could not.
bool Init(const char* name);

// "two CPUs" or "one CPU", after Init.
const char* Label();
// "servers on CPU 0, the client on CPU 1" or "all on CPU 0".
std::string Describe();

// While one lives, this thread runs on the servers' CPU: a server process started meanwhile
// (fork, posix_spawn) stays there. Back on the client's CPU when it ends.
class ServerSide {
 public:
  ServerSide();
  ~ServerSide();
  ServerSide(const ServerSide&) = delete;
  ServerSide& operator=(const ServerSide&) = delete;
};

}  // namespace benchplace
