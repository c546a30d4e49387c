#pragma once
// Runs part of a test in a child process of its own (a fork), for what the test process itself
// must not do: give up root for an unprivileged user, or talk to a session bus that goes away
// before it does (GLib ends a process whose session bus connection closes).
//
// What the part checks counts in the calling test as if it had run there: each failure is
// reported at its own file and line, a skip skips the test, and a crash or an exception in the
// child fails it. Call it last in a test, as the child's fatal failures end only the child.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace kolvex_test {

// Runs `part` in a fork of this process and waits for it.
void RunInChildProcess(const std::function<void()>& part);

// As RunInChildProcess, for a part that may end the process itself (`_exit` at a chosen point):
// answers the child's exit status, 0 when the part returned (its results then count here as
// above; those of a part that ended the process are lost with it). A child ended by a signal or
// still running after the time limit fails the test and answers -1.
int RunInChildProcessUntilItExits(const std::function<void()>& part);

// The user (and group) the tests run as when they must not be root: "nobody".
inline constexpr uid_t kUnprivilegedUser = 65534;
inline constexpr gid_t kUnprivilegedGroup = 65534;

// Root passes every permission check, so a test of "cannot read" or "cannot write" run as root
// checks nothing. This runs `part` as an unprivileged user: as this process when it is not root,
// else in a child that drops to kUnprivilegedUser first, with the files and folders
// `handedOver` (recursively) given to that user beforehand, so that the part can work in them.
// The test is skipped only where root cannot change its user (no such right in a container).
void RunAsUnprivilegedUser(const std::vector<std::filesystem::path>& handedOver,
                           const std::function<void()>& part);

}  // namespace kolvex_test
