#pragma once
// A Secret Service of a test's own: a private session bus (a dbus-daemon of its own, listening in
// a scratch folder) with an unlocked gnome-keyring-daemon on it, whose home, data and runtime
// folders are in that scratch folder too: it needs no desktop session, works as root, never
// touches the user's own keyring, and the test starts, stops and reaps both processes itself.
//
//   kolvex_test::PrivateKeyring keyring;
//   ASSERT_TRUE(keyring.running()) << keyring.failure();
//   kolvex_test::RunInChildProcess([&] {
//     setenv("DBUS_SESSION_BUS_ADDRESS", keyring.address().c_str(), 1);
//     ...   // libsecret calls
//   });
//
// Talk to it from a child process (support/child_process.h): GLib ends a process whose session
// bus goes away, and this bus goes away when the keyring is stopped.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace kolvex_test {

class PrivateKeyring {
 public:
  // Starts the bus and the daemon and waits until the daemon owns its name on the bus.
  PrivateKeyring();
  // Stops the daemon, then the bus, and removes the folder.
  ~PrivateKeyring();
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;

  bool running() const { return !address_.empty(); }
  // Why it is not running (with what the bus and the daemon printed).
  const std::string& failure() const { return failure_; }
  // The bus's address, for DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }

 private:
  void Start();
  bool StartBus();
  bool StartDaemon();
  bool WaitUntilTheDaemonOwnsItsName();
  void Stop();

  std::filesystem::path folder_;
  pid_t bus_ = -1;     // dbus-daemon
  pid_t daemon_ = -1;  // gnome-keyring-daemon
  std::string address_;
  std::string failure_;
};

}  // namespace kolvex_test
