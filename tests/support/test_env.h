// A private environment for a test program: temporary HOME, configuration
// and data folders and drive root, so that no test touches the user's own
// files.
#pragma once

#include <string>

namespace qmtest {

// Creates the folders once per process and points HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME and QMLASER_DRIVE_C at them. Returns the temporary root,
// which is removed with everything in it when the process exits.
const std::string &usePrivateEnvironment();

// The folder that stands for "C:\" in this process.
std::string driveRoot();
// The configuration folder (XDG_CONFIG_HOME) of this process.
std::string configRoot();
// The data folder (XDG_DATA_HOME) of this process, which holds the job journal.
std::string dataRoot();

}  // namespace qmtest
