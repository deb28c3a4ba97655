// The texts of --help and --version, printed instead of opening a window.
#pragma once

#include <string>

// "ondrivel 1.0.0.2" and a line break.
std::string VersionText();
// What the program is, how to call it, its keys and where the manual is.
std::string UsageText();
