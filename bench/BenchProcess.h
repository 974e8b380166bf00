#pragma once

// Whole programs timed as a user runs them, for comparisons with independent tools: each run is a process of
// its own (posix_spawn, so a parent that holds a Java VM or a large heap is not copied), its standard output
// and error sent to /dev/null, its wall time measured around it, its CPU time taken from wait4.
//
// The peak resident size is not wait4's: a program started straight from this process inherits, at its exec,
// this process's own peak as the floor of its figure (so a 4 x 4 picture would show the benchmark's hundreds of
// MiB). GNU time (/usr/bin/time, Debian's package time) starts the program from its own small process and
// reports the program's peak; both programs of a pair run under it alike.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

struct ProgramRun {
    bool succeeded = false;
    double milliseconds = 0.0;    // wall time
    double cpuMilliseconds = 0.0; // user + system
    long peakKilobytes = 0;       // peak resident size
};

// Runs the program (args[0], looked up on PATH) to its end; a failure to start or an exit other than 0 is
// no success, and is said on stderr.
inline ProgramRun RunProgram(const std::vector<std::string>& args) {
    ProgramRun run;
    const std::string peakFile = "/tmp/bench-peak-" + std::to_string(getpid());
    std::vector<std::string> measured = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
    measured.insert(measured.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const std::string& a : measured)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    const bool ended = spawned == 0 && wait4(pid, &status, 0, &usage) == pid;
    run.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.cpuMilliseconds = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::ifstream peak(peakFile);
    peak >> run.peakKilobytes;
    std::remove(peakFile.c_str());
    run.succeeded = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.peakKilobytes > 0;
    if (!run.succeeded) {
        std::string command;
        for (const std::string& a : args)
            command += (command.empty() ? "" : " ") + a;
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    }
    return run;
}

inline double MedianOf(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Two programs doing the same job, whole process against whole process: medians of wall time and peak
// resident size.
struct ProgramPair {
    bool succeeded = false;
    double ourMilliseconds = 0.0, theirMilliseconds = 0.0;
    double ourPeakKilobytes = 0.0, theirPeakKilobytes = 0.0;
};

// `rounds` rounds, each running our program and then theirs (the runs interleaved, so that a change in the
// machine's load falls on both), with the commands `commands(round)` gives as a pair (ours, theirs): a round
// can give both a new window centre, so that no run repeats another's work.
template <class Commands> ProgramPair ComparePrograms(int rounds, Commands commands) {
    ProgramPair pair;
    std::vector<double> ourTimes, theirTimes, ourPeaks, theirPeaks;
    for (int round = 0; round < rounds; ++round) {
        const std::pair<std::vector<std::string>, std::vector<std::string>> both = commands(round);
        const ProgramRun ours = RunProgram(both.first);
        const ProgramRun theirs = RunProgram(both.second);
        if (!ours.succeeded || !theirs.succeeded)
            return pair;
        ourTimes.push_back(ours.milliseconds);
        theirTimes.push_back(theirs.milliseconds);
        ourPeaks.push_back(static_cast<double>(ours.peakKilobytes));
        theirPeaks.push_back(static_cast<double>(theirs.peakKilobytes));
    }
    pair.succeeded = true;
    pair.ourMilliseconds = MedianOf(ourTimes);
    pair.theirMilliseconds = MedianOf(theirTimes);
    pair.ourPeakKilobytes = MedianOf(ourPeaks);
    pair.theirPeakKilobytes = MedianOf(theirPeaks);
    return pair;
}

// One line: what was compared, both programs' medians and the ratios ours / theirs (no line end).
inline void PrintProgramPair(const char* what, const char* ours, const char* theirs, const ProgramPair& pair) {
    std::printf("  %-18s %s %8.1f ms %8.0f KiB | %s %8.1f ms %8.0f KiB | time ratio %.3f, memory ratio %.3f", what,
                ours, pair.ourMilliseconds, pair.ourPeakKilobytes, theirs, pair.theirMilliseconds,
                pair.theirPeakKilobytes, pair.ourMilliseconds / pair.theirMilliseconds,
                pair.ourPeakKilobytes / pair.theirPeakKilobytes);
}
