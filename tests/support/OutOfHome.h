#pragma once
// Keeps a test program out of its user's home: the operator's folders
// (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME) and the registry file
// that the environment does not name already (ctest names them in the
// build tree) are put into a temporary folder, removed when the program
// ends. Called first thing by the test mains.
namespace testsupport {

void keepOutOfHome();

} // namespace testsupport
