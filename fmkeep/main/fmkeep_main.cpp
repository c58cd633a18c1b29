// fmkeep: the message-base maintenance tool.
#include <memory>

#include "fmkeep/app/command_line.h"
#include "fmkeep/app/curator_app.h"
#include "fmkeep/app/info_options.h"
#include "fmkeep/main/curator_services.h"

int main(int argc, char** argv) {
  // First of all: until now every user of the machine can read a password on the command line
  // in /proc/PID/cmdline.
  const fmkeep::TPasswordArguments passwords = fmkeep::TPasswordArguments::Take(argc, argv);
  if (const auto status = fmkeep::AnswerInfoOption(argc, argv)) return *status;
  std::unique_ptr<fmkeep::TAppServices> services;
  return fmkeep::RunFmkeep(argc, argv, passwords, [&services](fmkeep::TCuratorApp& app) {
    services = std::make_unique<fmkeep::TAppServices>(app);
    return fmkeep::MakeMainWindow(*services);
  });
}
