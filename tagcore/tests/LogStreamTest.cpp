/*
 * Writes entries through LogStream into string streams and compares the resulting text, state and
 * counters. startentry and endentry bracket an entry; Lines cuts the output up and FramePattern
 * recognises the frame lines, so the framing tests address an entry by line index. A stream may
 * write to an ostream, to another LogStream or nowhere, and the tests cover how counters, flags
 * and ownership behave in these cases. String streams held by reference are declared before the
 * LogStreams that use them, so that they are destroyed later.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tagcore/foundation/LogStream.h"

namespace {

// getline drops the line end and adds no empty last line, so "a\nb\n" and "a\nb" both give two
// lines. An end marker that directly follows text therefore shares that text's line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A frame line: marker, counter, local date and time, "." and milliseconds without leading zeros, pid.tid.
std::regex FramePattern(const std::string& marker) {
    std::string escaped;
    for (char c : marker) {
        // Characters special to a regex get a backslash so that the marker matches literally: "B>"
        // stays as it is, while the dashes of the default markers are escaped.
        if (std::string("^$\\.*+?()[]{}|-").find(c) != std::string::npos)
            escaped += '\\';
        escaped += c;
    }
    // Group 1 is the counter, 2 the date and time to the second, 3 the milliseconds and 4 the
    // thread ID. The milliseconds accept 0 to 999, so "7" matches and "007" does not. The process
    // ID is fixed text and has no group.
    return std::regex("^" + escaped + " ([0-9]+) (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)\\.(0|[1-9][0-9]{0,2}) " +
                      std::to_string(getpid()) + "\\.([0-9]+)$");
}

const std::string kStart = "------------------->";
const std::string kEnd = "<-------------------";

TEST(LogStream, AnEntryIsFramedByNumberedStartAndEndLinesWithTheSameTime) {
    std::ostringstream out;
    LogStream log(out);
    log << startentry << "Hello " << 42 << std::endl << endentry;
    auto lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 3u) << out.str();
    std::smatch start, end;
    ASSERT_TRUE(std::regex_match(lines[0], start, FramePattern(kStart))) << lines[0];
    EXPECT_EQ(lines[1], "Hello 42");
    ASSERT_TRUE(std::regex_match(lines[2], end, FramePattern(kEnd))) << lines[2];
    EXPECT_EQ(start[1], "1");
    EXPECT_EQ(end[1], "1");
    // Seconds and milliseconds are compared separately; both must agree, so the end line has to
    // carry the time of the start line rather than the moment it is written itself.
    EXPECT_EQ(start[2], end[2]);
    EXPECT_EQ(start[3], end[3]);
    EXPECT_EQ(start[4], std::to_string(gettid()));
    EXPECT_EQ(kStart.size(), 20u);
    EXPECT_EQ(log.GetEntryCounter(), 1u);

    log << startentry << "second" << endentry;
    // The match results hold iterators into the old strings, which this assignment destroys. Both
    // are matched again below before they are read.
    lines = Lines(out.str());
    // The string stream keeps the first entry's three lines; the second adds a start line and one
    // line holding both text and end marker.
    ASSERT_EQ(lines.size(), 5u);
    ASSERT_TRUE(std::regex_match(lines[3], start, FramePattern(kStart))) << lines[3];
    EXPECT_EQ(start[1], "2");
    // The end line follows the text directly: callers end their text with a line end.
    ASSERT_TRUE(std::regex_match(lines[4], end, FramePattern("second" + kEnd))) << lines[4];
    EXPECT_EQ(end[1], "2");
}

TEST(LogStream, ManipulatorsSetTheSeverityOfTheEntry) {
    struct Case {
        LogStream& (*manipulator)(LogStream&);
        LogStream::SeverityLevel severity;
    } cases[] = {
        {startentry, LogStream::Error},         {starterrorentry, LogStream::Error},
        {startwarningentry, LogStream::Warning}, {startinfoentry, LogStream::Info},
        {startfatalentry, LogStream::Fatal},
    };
    std::ostringstream out;
    LogStream log(out);
    // Error is also the severity before the first entry has been started.
    EXPECT_EQ(log.GetSeverity(), LogStream::Error);
    unsigned n = 0;
    for (const auto& c : cases) {
        log << c.manipulator;
        EXPECT_EQ(log.GetSeverity(), c.severity);
        // Calling the manipulator as a function closes the entry just as inserting it does, which
        // the rising counter confirms.
        endentry(log);
        EXPECT_EQ(log.GetEntryCounter(), ++n);
    }
    EXPECT_EQ(static_cast<int>(LogStream::Info), 0);
    EXPECT_EQ(static_cast<int>(LogStream::Fatal), 3);
}

TEST(LogStream, ASilentStreamCountsEntriesAndWritesNothing) {
    LogStream log;
    log << startentry << "nothing" << 12345678901234LL << 1.5 << endentry;
    log.put('x').write("abc", 3).flush();
    // The entry counts although no output exists, while the state reports failure and the position
    // is -1, as for a standard stream without a buffer.
    EXPECT_EQ(log.GetEntryCounter(), 1u);
    EXPECT_TRUE(log.fail());
    EXPECT_FALSE(log.good());
    EXPECT_EQ(log.width(), 0);
    EXPECT_EQ(log.tellp(), std::streampos(-1));
    EXPECT_EQ(log.rdbuf(), nullptr);
    EXPECT_TRUE(!log);
    log.iword(3) = 7;
    EXPECT_EQ(log.iword(0), 7) << "a silent stream hands out its one spare word";
}

TEST(LogStream, StreamsRedirectedToOneTargetShareItsCounterAndKeepTheirMarkers) {
    std::ostringstream out;
    LogStream target(out);
    // Construction from another LogStream redirects to it instead of copying it; b reaches the
    // same state through On.
    LogStream a(target);
    LogStream b;
    b.On(target);
    b.SetEntryStartMarker("B>");
    b.SetEntryEndMarker("<B");
    EXPECT_EQ(a.IsRedirected(), 1);
    a << startentry << "one" << std::endl << endentry;
    b << startentry << "two" << std::endl << endentry;
    target << startentry << "three" << std::endl << endentry;
    auto lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 9u) << out.str();
    std::smatch m;
    const std::pair<int, std::string> expected[] = {{0, kStart}, {2, kEnd}, {3, "B>"}, {5, "<B"}, {6, kStart}, {8, kEnd}};
    for (const auto& [index, marker] : expected) {
        ASSERT_TRUE(std::regex_match(lines[index], m, FramePattern(marker))) << lines[index];
        EXPECT_EQ(m[1], std::to_string(index / 3 + 1));
    }
    EXPECT_EQ(lines[1], "one");
    EXPECT_EQ(lines[4], "two");
    EXPECT_EQ(a.GetEntryCounter(), 3u);
    EXPECT_EQ(b.GetEntryCounter(), 3u);
}

TEST(LogStream, RedirectionToItselfOrIntoALoopIsRefused) {
    std::ostringstream out;
    LogStream a(out);
    // A refused redirection must leave the present target in place, so the text below still
    // arrives in out.
    a.On(a);
    EXPECT_EQ(a.IsRedirected(), 0);
    a << "still here";
    EXPECT_EQ(out.str(), "still here");

    LogStream b(a);
    LogStream c(b);
    a.On(c); // c -> b -> a: a loop
    EXPECT_EQ(a.IsRedirected(), 0);
    // The text travels from c through b and a to out, which shows that the refused call left the
    // chain intact.
    c << "!";
    EXPECT_EQ(out.str(), "still here!");
}

TEST(LogStream, EntriesFromEightThreadsNeverInterleaveAndCountUp) {
    std::ostringstream out;
    LogStream target(out);
    std::vector<LogStream*> writers; // half write to the target, half through redirected streams
    const int kThreads = 8, kEntries = 300;
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<LogStream>> redirected;
    // Odd thread numbers get a redirected stream of their own; even ones get null and write to the
    // target directly.
    for (int t = 0; t < kThreads; ++t)
        redirected.emplace_back(t % 2 ? new LogStream(target) : nullptr);
    // The lambda copies t because the loop changes it. The rest is captured by reference and stays
    // valid, since the threads are joined before the locals go away.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            LogStream& log = redirected[t] ? *redirected[t] : target;
            for (int i = 0; i < kEntries; ++i) {
                log << startentry << "thread " << t << " entry " << i;
                // An entry spans several statements, so guarding single insertions would not be
                // enough: another thread must wait until endentry.
                log << " part two" << std::endl;
                log << "line two of " << t << "/" << i << std::endl << endentry;
            }
        });
    for (auto& th : threads)
        th.join();

    auto lines = Lines(out.str());
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kEntries * 4));
    std::regex startLine = FramePattern(kStart), endLine = FramePattern(kEnd);
    // One digit covers thread numbers 0 to 9; raising kThreads above ten needs a wider pattern
    // here.
    std::regex first("^thread ([0-9]) entry ([0-9]+) part two$");
    std::vector<int> nextEntry(kThreads, 0);
    unsigned expectedCounter = 1;
    for (size_t i = 0; i < lines.size(); i += 4) {
        std::smatch s, f, e;
        ASSERT_TRUE(std::regex_match(lines[i], s, startLine)) << i << ": " << lines[i];
        ASSERT_TRUE(std::regex_match(lines[i + 1], f, first)) << i << ": " << lines[i + 1];
        ASSERT_TRUE(std::regex_match(lines[i + 3], e, endLine)) << i << ": " << lines[i + 3];
        int t = std::stoi(f[1]), n = std::stoi(f[2]);
        EXPECT_EQ(lines[i + 2], "line two of " + f[1].str() + "/" + f[2].str());
        EXPECT_EQ(n, nextEntry[t]++) << "entries of one thread stay in order";
        // Counters must rise by one in output order across direct and redirected writers, so the
        // number has to be taken while the entry is exclusive.
        EXPECT_EQ(s[1], std::to_string(expectedCounter));
        EXPECT_EQ(e[1], std::to_string(expectedCounter));
        EXPECT_EQ(s[4], e[4]) << "one thread writes the whole entry";
        ++expectedCounter;
    }
    EXPECT_EQ(target.GetEntryCounter(), static_cast<unsigned>(kThreads * kEntries));
}

TEST(LogStream, NestedEntriesOfOneThreadAppearInsideEachOther) {
    std::ostringstream out;
    LogStream log(out);
    log << startentry << "outer" << std::endl;
    // The same thread starts a second entry while its first is open. This must not block on its
    // own entry, and the six lines come out as start, outer, start, inner, end, end.
    log << startentry << "inner" << std::endl << endentry;
    log << endentry;
    auto lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "outer");
    EXPECT_EQ(lines[3], "inner");
    EXPECT_TRUE(std::regex_match(lines[2], FramePattern(kStart)));
    EXPECT_TRUE(std::regex_match(lines[5], FramePattern(kEnd)));
}

TEST(LogStream, FloatingPointValuesAlwaysUseTheGeneralFormat) {
    std::ostringstream out;
    LogStream log(out);
    log.setf(std::ios::fixed, std::ios::floatfield);
    // With the fixed flag in effect a standard stream would print 1.5 as "1.500000"; the general
    // format gives "1.5" and "1e+20".
    log << 1.5 << " " << 1e20 << " " << 0.25f << " " << static_cast<long double>(2.5);
    EXPECT_EQ(out.str(), "1.5 1e+20 0.25 2.5");
    EXPECT_EQ(log.flags() & std::ios::floatfield, std::ios::fixed) << "the fixed flag is restored";
}

TEST(LogStream, SixtyFourBitIntegersFollowTheStreamFormat) {
    using F = std::ios_base;
    // With showpos a plus precedes positive values, unsigned ones too, but not 0. A zero also gets
    // no base prefix. The unsigned case -1 wraps to 2^64 - 1. Internal padding goes between prefix
    // and digits, so 0xff at width 7 becomes 0x000ff, and a width below the length cuts nothing
    // off.
    struct Case {
        bool isSigned;
        long long value;
        F::fmtflags flags;
        int width;
        char fill;
        const char* expected;
    } cases[] = {
        {true, -5, F::dec | F::showpos, 0, ' ', "-5"},
        {true, 5, F::dec | F::showpos, 0, ' ', "+5"},
        {true, 0, F::dec | F::showpos, 0, ' ', "0"},
        {false, 5, F::dec | F::showpos, 0, ' ', "+5"},
        {false, 255, F::hex | F::uppercase | F::showbase, 0, ' ', "0XFF"},
        {false, 255, F::hex | F::showbase, 0, ' ', "0xff"},
        {false, 0, F::hex | F::showbase, 0, ' ', "0"},
        {true, 8, F::oct | F::showbase, 0, ' ', "010"},
        {false, -1, F::dec, 0, ' ', "18446744073709551615"},
        {true, INT64_MIN, F::dec, 0, ' ', "-9223372036854775808"},
        {true, 42, F::dec | F::right, 6, '*', "****42"},
        {true, 42, F::dec | F::left, 6, '*', "42****"},
        {false, 255, F::hex | F::showbase | F::internal, 7, '0', "0x000ff"},
        {true, 42, F::dec, 1, ' ', "42"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        LogStream log(out);
        // This replaces the whole flag set, so a case must name its base itself and inherits no
        // default flags.
        log.flags(c.flags);
        log.width(c.width);
        log.fill(c.fill);
        if (c.isSigned)
            log << static_cast<long long>(c.value);
        else
            log << static_cast<unsigned long long>(c.value);
        EXPECT_EQ(out.str(), c.expected) << c.value;
    }
}

TEST(LogStream, WritesTextsIntegersPointersAndRawBytes) {
    std::ostringstream out;
    LogStream log(out);
    const char* none = nullptr;
    RWCString name("name");
    // The null text adds nothing, so "name" directly follows the 4 in the expected string.
    log << "a" << 'b' << static_cast<unsigned char>('c') << static_cast<short>(-3) << 4u << none << name;
    log.put('!').write("xyz", 2).write(reinterpret_cast<const unsigned char*>("\x01"), 1);
    // The width applies to the 7 alone, giving three blanks before it, while hex stays in effect
    // and turns 255 into "ff".
    log << std::setw(4) << 7 << std::hex << 255;
    std::istringstream source("from a buffer");
    log << source.rdbuf();
    EXPECT_EQ(out.str(), std::string("abc-34name!xy\x01   7ff") + "from a buffer");
    EXPECT_TRUE(log.good());
}

TEST(LogStream, IndentTextIsWrittenByTheIndentManipulator) {
    std::ostringstream out;
    LogStream target(out);
    LogStream log(target);
    log.SetIndent("    ");
    EXPECT_EQ(log.GetIndent(), "    ");
    // Indentation appears where the manipulator is inserted; a line end alone does not bring it
    // about.
    log << indent << "x" << std::endl;
    indent(log) << "y";
    EXPECT_EQ(out.str(), "    x\n    y");
}

TEST(LogStream, OnAndOffSwitchTheTargetAndAnOwnedStreamIsLetGo) {
    std::ostringstream first, second;
    LogStream log(first);
    log << "1";
    log.On(second);
    log << "2";
    // After Off the "3" is dropped, and a later On resumes output without replaying it.
    log.Off();
    log << "3";
    log.On(first);
    log << "4";
    EXPECT_EQ(first.str(), "14");
    EXPECT_EQ(second.str(), "2");

    auto* owned = new std::ostringstream;
    // Passing a pointer hands the stream over, whereas the constructor taking a reference leaves
    // ownership with the caller. The text must be read through owned before the next On.
    LogStream owner(static_cast<std::ostream*>(owned));
    owner << "owned";
    EXPECT_EQ(owned->str(), "owned");
    owner.On(first); // deletes the owned stream (the sanitizer sees a leak or a double free otherwise)
    owner << "5";
    EXPECT_EQ(first.str(), "145");

    LogStream memory(nullptr, 0);
    memory << "in memory";
    EXPECT_TRUE(memory.good());
}

TEST(LogStream, AssignmentSharesTheTargetWithoutTakingOwnership) {
    auto* owned = new std::ostringstream;
    LogStream source(static_cast<std::ostream*>(owned));
    source.SetEntryStartMarker("S>");
    {
        LogStream copy;
        // The copy takes over the marker and writes to the same stream, but source remains the
        // owner and can go on writing after the copy is gone.
        copy = source;
        EXPECT_EQ(copy.GetEntryStartMarker(), "S>");
        copy << "via copy ";
    } // the copy must not delete the source's stream
    source << "via source";
    EXPECT_EQ(owned->str(), "via copy via source");

    std::ostringstream out;
    LogStream target(out);
    LogStream redirected(target);
    LogStream other;
    // Assigning from a redirected stream makes other redirected as well, so its text reaches out.
    other = redirected;
    EXPECT_EQ(other.IsRedirected(), 1);
    other << "x";
    EXPECT_EQ(out.str(), "x");
}

TEST(LogStream, StateInquiriesFollowTheChainButOwnStreamQueriesDoNot) {
    std::ostringstream out;
    LogStream target(out);
    LogStream log(target);
    // Flags and width set on the redirected stream act at the end of the chain, so target and out
    // show the change.
    log.setf(std::ios::hex, std::ios::basefield);
    EXPECT_EQ(target.flags() & std::ios::basefield, std::ios::hex);
    log.width(9);
    EXPECT_EQ(out.width(), 9);
    log.width(0);
    EXPECT_TRUE(log.good());
    EXPECT_EQ(log.tellp(), std::streampos(-1)) << "a redirected stream has no own output";
    EXPECT_EQ(log.rdbuf(), nullptr);
    EXPECT_NE(target.rdbuf(), nullptr);
    // An error raised on the final stream is visible through log, and clearing it there resets out
    // itself.
    out.setstate(std::ios::failbit);
    EXPECT_TRUE(log.fail());
    log.clear();
    EXPECT_TRUE(out.good());
}

} // namespace
