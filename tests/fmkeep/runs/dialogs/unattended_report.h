#pragma once
// The run of the dialog tests' command: "Pack & Delete" on a host, and what it wrote to
// standard error (an unattended run's report).

#include <gtest/gtest.h>

#include <string>

#include "fmkeep/runs/dialogs/run_commands.h"
#include "tests/fmkeep/runs/run_host.h"

namespace runstest {

inline std::string PackAndDeleteReport(GrailRunHost& host) {
  ::testing::internal::CaptureStderr();
  fmkeep::CmPackAndDelete(host);
  return ::testing::internal::GetCapturedStderr();
}

}  // namespace runstest
