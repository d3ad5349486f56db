#pragma once
// A mount namespace of its own, for tests that mount: a changed root with the
// system's /proc, a folder bound over /var/tmp, a tmpfs inside a folder the
// cleanup empties.

#include <string>

namespace testsupport {

// Moves the calling process into a mount namespace of its own in which every
// mount is private, so that nothing mounted there is seen anywhere else. For
// a child process made for the purpose (and the programs it runs); needs
// root. Also inside a plain chroot, whose root is no mount point: there "/"
// is made one by a recursive bind of "/" that becomes the new root, attached
// where nothing propagates. False, with the reason, when this system allows
// no such namespace.
bool EnterPrivateMountNamespace(std::string* why);

} // namespace testsupport
