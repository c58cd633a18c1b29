// Preloaded into fmkeep by a test: the moment the program builds its QApplication, copies what
// /proc/self/cmdline shows then (what every user of the machine can read) to the file named by
// $ZEL_CMDLINE_PROBE, then builds the QApplication as usual.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using Constructor = void (*)(void* self, int& argc, char** argv, int flags);

void CopyCmdline(const char* to) {
  const int in = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  const int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  char buf[4096];
  for (ssize_t n; in >= 0 && out >= 0 && (n = ::read(in, buf, sizeof buf)) > 0;)
    if (::write(out, buf, static_cast<std::size_t>(n)) != n) break;
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
}

}  // namespace

// QApplication::QApplication(int&, char**, int), the complete-object constructor.
extern "C" void _ZN12QApplicationC1ERiPPci(void* self, int& argc, char** argv, int flags) {
  if (const char* to = std::getenv("ZEL_CMDLINE_PROBE")) CopyCmdline(to);
  static const auto real =
      reinterpret_cast<Constructor>(::dlvsym(RTLD_NEXT, "_ZN12QApplicationC1ERiPPci", "Qt_6"));
  if (!real) std::abort();
  real(self, argc, argv, flags);
}
