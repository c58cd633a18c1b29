/*
 * Pins the calling thread to one of at most two chosen CPUs and moves it between them. Init takes
 * the pair g_server and g_client from the environment or, failing that, from the affinity mask,
 * writes it back to the environment and leaves the thread on the client's CPU. ServerSide moves it
 * to the server's CPU and back, and Label and Describe report the same pair, so Init has to run
 * first.
 */
#include "bench/placement.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace benchplace {

namespace {

// Both stay -1 until Init sets them, and RunOn refuses a negative CPU.
int g_server = -1, g_client = -1;

bool RunOn(int cpu) {
  if (cpu < 0) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return ::sched_setaffinity(0, sizeof one, &one) == 0;
}

// "A,B" or "A": the CPUs a parent benchmark chose.
std::vector<int> Parse(const char* text) {
  std::vector<int> cpus;
  while (text && *text) {
    char* end = nullptr;
    const long cpu = std::strtol(text, &end, 10);
    // One bad entry discards the whole list, which makes Init fall back to Allowed: "2,x" gives an
    // empty list, not CPU 2.
    if (end == text || cpu < 0 || cpu >= CPU_SETSIZE) return {};
    cpus.push_back(static_cast<int>(cpu));
    text = *end == ',' ? end + 1 : end;
    if (*end != ',' && *end != '\0') return {};
  }
  return cpus;
}

std::vector<int> Allowed() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  std::vector<int> cpus;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cpus;
  // Two CPUs are enough for either placement, so the search stops there.
  for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  return cpus;
}

}  // namespace

bool Init(const char* name) {
  const char* placement = std::getenv("ZEL_BENCH_PLACEMENT");
  const std::string_view how = placement && *placement ? placement : "two";
  if (how != "two" && how != "one") {
    std::fprintf(stderr, "%s: ZEL_BENCH_PLACEMENT takes two or one, not %s\n", name, placement);
    return false;
  }
  std::vector<int> cpus = Parse(std::getenv("ZEL_BENCH_CPUS"));
  if (cpus.empty()) cpus = Allowed();
  if (cpus.empty() || (how == "two" && cpus.size() < 2)) {
    std::fprintf(stderr, "%s: not %s to run on\n", name, how == "two" ? "two CPUs" : "a CPU");
    return false;
  }
  g_server = cpus[0];
  g_client = how == "two" ? cpus[1] : cpus[0];
  const std::string chosen =
      std::to_string(g_server) + (how == "two" ? "," + std::to_string(g_client) : "");
  ::setenv("ZEL_BENCH_CPUS", chosen.c_str(), 1);
  if (!RunOn(g_client)) {
    std::fprintf(stderr, "%s: cannot run on CPU %d\n", name, g_client);
    return false;
  }
  std::printf("%s: %s (%s)\n", name, Label(), Describe().c_str());
  std::fflush(stdout);
  return true;
}

const char* Label() {
  return g_server == g_client ? "one CPU" : "two CPUs";
}

std::string Describe() {
  if (g_server == g_client) return "all on CPU " + std::to_string(g_server);
  return "servers on CPU " + std::to_string(g_server) + ", the client on CPU " +
         std::to_string(g_client);
}

ServerSide::ServerSide() {
  RunOn(g_server);
}

// Goes to the client's CPU, not to wherever the thread was before, so the end of a nested
// ServerSide also takes the outer one off the servers' CPU.
ServerSide::~ServerSide() {
  RunOn(g_client);
}

}  // namespace benchplace
