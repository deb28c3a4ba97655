// The command line: cutting one command-line string into arguments, and joining arguments
// into the one path the program opens.
#pragma once

#include <QByteArray>

#include <string>
#include <string_view>
#include <vector>

// Every argument of the string, the program's name first. Quotes group, with no escape
// character; a pair of quotes standing before an argument is skipped.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The number of arguments after the program's name, and argument index (0 = the name).
int ParamCount(std::string_view commandLine);
std::string ParamStr(std::string_view commandLine, int index);

// Each argument followed by one blank; empty when there is none.
QByteArray JoinArguments(const std::vector<QByteArray>& arguments);

// What a command line of exactly one argument "--help" (or "-h") or "--version" asks for, unless a
// file of that name exists in the current folder (then it names that file, like any other
// argument). Every other command line asks for neither.
enum class TInfoRequest { None, Help, Version };
TInfoRequest InfoRequest(const std::vector<QByteArray>& arguments);
