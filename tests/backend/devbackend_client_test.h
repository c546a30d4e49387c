#pragma once
// A backend-client test against a real kolvex-devbackend on loopback: the server on a free port
// over its own database in the test's scratch folder, the client pointed at it, a player name set.

#include <memory>

#include "backend/backend_test_support.h"
#include "core/stored_settings.h"
#include "support/devbackend_process.h"

namespace kolvex_test {

class DevbackendClientTest : public BackendClientTest {
 protected:
  void SetUp() override {
    BackendClientTest::SetUp();
    testsupport::DevbackendProcess::Options options;
    options.db = scratch / "backend.db";
    server = std::make_unique<testsupport::DevbackendProcess>(options);
    PointAt(server->baseUrl());
    kolvex::StoredSettings::SetString(kolvex::keys::kPlayerName, "Tester");
  }

  std::unique_ptr<testsupport::DevbackendProcess> server;
};

}  // namespace kolvex_test
