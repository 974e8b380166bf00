#pragma once

#include <cstdio>
#include <fstream>
#include <string>

// Runs a Python script (Debian's /usr/bin/python3, which imports pydicom and numpy) with one argument; the
// script prints its median time in seconds and a count. False, with a line saying so, when it cannot run.
inline bool RunPythonTiming(const std::string& name, const char* script, const std::string& argument,
                            double& seconds, unsigned& count) {
    const std::string scriptPath = "/tmp/qn-" + name + ".py";
    {
        std::ofstream(scriptPath) << script;
    }
    FILE* pipe = popen(("/usr/bin/python3 " + scriptPath + " " + argument + " 2>/dev/null").c_str(), "r");
    const bool read = pipe && std::fscanf(pipe, "%lf %u", &seconds, &count) == 2;
    if (pipe)
        pclose(pipe);
    std::remove(scriptPath.c_str());
    if (!read)
        std::printf("pydicom not available: no comparison\n");
    return read;
}
