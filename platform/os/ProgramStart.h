#pragma once

#include <string>
#include <vector>

// Starting programs and opening documents without a shell: the program gets its arguments as a vector,
// inherits this process's environment, working folder and standard streams, and is not waited for.
class ProgramStart {
public:
    // Starts the program at the path; false when it could not be started.
    static bool start(const std::string& program, const std::vector<std::string>& arguments);
    // Opens a document with the desktop's opener: the program QN_OPENER names (looked up on PATH), else
    // xdg-open, given the document as its one argument.
    static bool open(const std::string& document);
};
