#pragma once
// Runs a check as an ordinary user: as root every permission check passes, so a refused-access
// case forks a child that drops to the unprivileged user 65534 and runs the body there.
#include <functional>

namespace qltest {

// The body's result (0–199) from a child that dropped its rights, or the body run in this
// process when it is not root; -1 when no child could drop.
int runUnprivileged(const std::function<int()>& body);

} // namespace qltest
