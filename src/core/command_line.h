// The command line: joining the arguments into the one path the program opens, and the
// information a lone option asks for.
#pragma once

#include <QByteArray>

#include <vector>

// Each argument followed by one blank; empty when there is none.
QByteArray JoinArguments(const std::vector<QByteArray>& arguments);

// The name a load of the joined command-line path opens: the path without the blank its
// joining added when a file of that name exists (any directory entry counts, a dangling
// link too); otherwise the path without any of the blanks at its end, which the user may
// have typed inside quotes. A path of blanks alone keeps them.
QByteArray CommandLineFileName(const QByteArray& joined);

// What a command line of exactly one argument "--help" (or "-h") or "--version" asks for, unless a
// file of that name exists in the current folder (then it names that file, like any other
// argument). Every other command line asks for neither.
enum class TInfoRequest { None, Help, Version };
TInfoRequest InfoRequest(const std::vector<QByteArray>& arguments);
