// fmkeep: the message-base maintenance tool.
#include <memory>

#include "fmkeep/app/curator_app.h"
#include "fmkeep/app/info_options.h"
#include "fmkeep/main/curator_services.h"

int main(int argc, char** argv) {
  if (const auto status = fmkeep::AnswerInfoOption(argc, argv)) return *status;
  std::unique_ptr<fmkeep::TAppServices> services;
  return fmkeep::RunFmkeep(argc, argv, [&services](fmkeep::TCuratorApp& app) {
    services = std::make_unique<fmkeep::TAppServices>(app);
    return fmkeep::MakeMainWindow(*services);
  });
}
