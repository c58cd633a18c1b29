// bench_fmkeep: runs the fmkeep benchmarks, which lie beside it in the same directory, one
// after the other (scripts/bench runs one program per bench/ folder). Arguments are passed to
// each. Exit status: 0 when all succeeded.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
  const std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  int status = 0;
  for (const char* name :
       {"bench_fmkeep_update_all", "bench_fmkeep_pack_delete", "bench_fmkeep_preview"}) {
    const std::string program = (dir / name).string();
    std::vector<char*> args{const_cast<char*>(program.c_str())};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    std::printf("-- %s\n", name);
    std::fflush(stdout);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ) != 0) {
      std::fprintf(stderr, "cannot start %s\n", program.c_str());
      status = 1;
      continue;
    }
    int child = 0;
    if (waitpid(pid, &child, 0) != pid || !WIFEXITED(child) || WEXITSTATUS(child) != 0) status = 1;
  }
  return status;
}
