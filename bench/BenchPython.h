#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>

// Runs a Python script (Debian's /usr/bin/python3, which imports pydicom, numpy and scipy) with the arguments
// (separated by blanks) and reads the numbers it prints, in order, into `numbers`. False when it cannot run,
// fails, or prints fewer numbers. The script goes into a file of its own for the run.
inline bool RunPython(const std::string& name, const char* script, const std::string& arguments,
                      std::initializer_list<double*> numbers) {
    const std::string scriptPath = "/tmp/qn-" + name + "-" + std::to_string(getpid()) + ".py";
    {
        std::ofstream(scriptPath) << script;
    }
    FILE* pipe = popen(("/usr/bin/python3 " + scriptPath + " " + arguments + " 2>/dev/null").c_str(), "r");
    bool read = pipe != nullptr;
    for (double* number : numbers)
        read = read && std::fscanf(pipe, "%lf", number) == 1;
    const int status = pipe ? pclose(pipe) : -1;
    std::remove(scriptPath.c_str());
    return read && status == 0;
}

// A script that prints its median time in seconds and a count, run with one argument. False, with a line
// saying so, when it cannot run.
inline bool RunPythonTiming(const std::string& name, const char* script, const std::string& argument,
                            double& seconds, unsigned& count) {
    double counted = 0;
    const bool read = RunPython(name, script, argument, {&seconds, &counted});
    count = static_cast<unsigned>(counted);
    if (!read)
        std::printf("pydicom not available: no comparison\n");
    return read;
}
