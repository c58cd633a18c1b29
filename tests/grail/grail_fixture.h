#pragma once
// A private platform home with a message base and a real `grail serve` on it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "grail/store.h"
#include "tests/grail/grail_client.h"
#include "tests/support/grail_process.h"
#include "tests/support/temp_home.h"

namespace grailtest {

class GrailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = home_.path() / "grail.db";
    std::string error;
    store_ = grail::Store::Open(db_, &error);
    ASSERT_TRUE(store_) << error;
  }

  void StartServer(bool network = false) {
    ASSERT_TRUE(server_.Start(db_, network)) << server_.Log();
  }

  // Connects CLIENT (a new one when none is given) to the local service.
  void Connect(GrailClient& client) { ASSERT_TRUE(client.Connect()) << server_.Log(); }

  zeltest::TempHome home_;
  std::filesystem::path db_;
  std::unique_ptr<grail::Store> store_;
  zeltest::GrailProcess server_;
};

}  // namespace grailtest
