#pragma once
// Starting another program of the system, and facts about program files.

#include <string>
#include <vector>

namespace platform {

// Starts program (a full path) with the argument vector args, in workingDir (the current folder
// when empty), and does not wait for it. No shell is involved: every argument reaches the program
// unchanged. The new program keeps none of this program's open files or ports and is not this
// program's child for longer than the start takes. False with a message when it could not start.
bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDir, std::string& error);

// The full path of the running program's file; empty when the system does not tell.
std::string RunningProgramPath();

// True when path names a file this system can start as a program: POSIX: a regular file (also
// through a symbolic link) with an execute permission bit; Windows: any file that is not a folder.
bool IsProgramFile(const std::string& path);

// What ends a program file's name: ".exe" on Windows, nothing elsewhere.
std::string ProgramFileSuffix();

}  // namespace platform
