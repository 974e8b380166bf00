/*
 * Checks how trace flags are set by number, by name and by comma-separated list, and how a trace
 * object is switched on and off. Flags and output target are separate state: setting a flag writes
 * nothing, and changing the target leaves the flags alone. Most tests use a TCTrace of their own,
 * while one works on the global logs, whose state lasts for the whole process.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tagcore/foundation/TCTrace.h"

namespace {

TEST(TCTrace, FlagsAreClearAtFirstAndSetByTheirNamesInAnyCase) {
    // The position in this list is the flag's number, so the order must follow the enumeration
    // from 0 to 17.
    const char* const names[] = {
        "TCTraceNone",         "TCTraceSocket",      "TCTraceSocketErrors",       "TCTraceSocketOpenClose",
        "TCTraceSocketEOF",    "TCTraceSocketBytesRead", "TCTracePDU",            "TCTracePDUDicomObjects",
        "TCTracePDataTF",      "TCTracePDUVerbose",  "TCTraceDimsec",             "TCTraceDimsecDicomObjects",
        "TCTraceDimsen",       "TCTraceAssociation", "TCTraceFileIO",             "TCTraceThreads",
        "TCTracePresentationContextManager", "TCTraceDULStream",
    };
    TCTrace trace;
    for (int flag = 0; flag < 18; ++flag) {
        auto f = static_cast<TCTrace::TCTraceFlag>(flag);
        EXPECT_EQ(trace.Trace(f), 0) << flag;
        EXPECT_STREQ(TCTrace::NameOfFlag(flag), names[flag]);
        // Sets the flag by its lower-case name and clears it by the original spelling, so both
        // calls must ignore case.
        std::string lower = names[flag];
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        trace.SetTrace(RWCString(lower.c_str()));
        EXPECT_EQ(trace.Trace(f), 1) << names[flag];
        EXPECT_EQ(trace(f), 1);
        trace.ClearTrace(RWCString(names[flag]));
        EXPECT_EQ(trace.Trace(f), 0);
    }
    EXPECT_EQ(TCTrace::TCTraceDULStream, 17);
    // One character too many and one too few: names must match over their full length, not as a
    // prefix.
    EXPECT_EQ(TCTrace::FlagForName("TCTracePDUX", 11), -1);
    EXPECT_EQ(TCTrace::FlagForName("TCTracePD", 9), -1);
}

// Pieces between commas are matched whole, blanks included. In the second case the blank before
// TCTraceSocket makes that piece unknown, so only bit 6 (64) is set, while the first case gives 64
// + 2 = 66. Empty and unknown pieces are passed over.
TEST(TCTrace, SetListTakesCommaSeparatedRunsAsTheyStand) {
    struct Case {
        const char* list;
        unsigned expectedBits;
    } cases[] = {
        {"tcTracePdu,,TCTRACESOCKET", (1u << 6) | (1u << 1)},
        {"TCTracePDU, TCTraceSocket", 1u << 6},
        {",TCTraceNone,", 1u << 0},
        {"", 0},
        {",,,", 0},
        {"Unknown,TCTraceThreads", 1u << 15},
        {"TCTraceThreads ", 0},
    };
    for (const auto& c : cases) {
        TCTrace trace;
        trace.SetList(c.list);
        unsigned bits = 0;
        for (int flag = 0; flag < 18; ++flag)
            bits |= static_cast<unsigned>(trace.Trace(static_cast<TCTrace::TCTraceFlag>(flag))) << flag;
        EXPECT_EQ(bits, c.expectedBits) << '"' << c.list << '"';
    }
    TCTrace trace;
    trace.SetTrace(TCTrace::TCTraceFileIO);
    trace.SetList("TCTraceSocket");
    EXPECT_EQ(trace.Trace(TCTrace::TCTraceFileIO), 1) << "flags already set stay set";
    trace.Clear();
    for (int flag = 0; flag < 18; ++flag)
        EXPECT_EQ(trace.Trace(static_cast<TCTrace::TCTraceFlag>(flag)), 0);
}

TEST(TCTrace, NumbersOutsideTheFlagsChangeNothing) {
    TCTrace trace;
    // 18 is the first number past the last flag, 17.
    for (int n : {18, 31, 255, -1}) {
        auto f = static_cast<TCTrace::TCTraceFlag>(n);
        trace.SetTrace(f);
        EXPECT_EQ(trace.Trace(f), 0) << n;
        trace.ClearTrace(f);
    }
    for (int flag = 0; flag < 18; ++flag)
        EXPECT_EQ(trace.Trace(static_cast<TCTrace::TCTraceFlag>(flag)), 0);
}

TEST(TCTrace, TheGlobalLogsWriteNothingUntilSwitchedOn) {
    // These objects are global, so anything an earlier test in the same process did to them would
    // show in the checks below.
    gTCTracer << startentry << "discarded" << std::endl << endentry;
    gTCErrorLog << startentry << "discarded" << std::endl << endentry;
    EXPECT_EQ(gTCTracer.GetEntryCounter(), 1u);
    EXPECT_EQ(gTCErrorLog.GetEntryCounter(), 1u);
    EXPECT_EQ(gTCTracer.IsRedirected(), 0);
    EXPECT_EQ(gTCTracer.GetDumper().GetStream(), nullptr);
    for (int flag = 0; flag < 18; ++flag)
        EXPECT_EQ(gTCTracer.Trace(static_cast<TCTrace::TCTraceFlag>(flag)), 0);

    std::ostringstream out;
    gTCTracer.On(out);
    EXPECT_EQ(gTCTracer.GetDumper().GetStream(), &gTCTracer) << "the dumper writes to the tracer while it is on";
    gTCTracer << startentry << "kept" << std::endl << endentry;
    // The stream is local and the tracer outlives it, so the tracer must be switched off before
    // the test returns.
    gTCTracer.Off();
    EXPECT_EQ(gTCTracer.GetDumper().GetStream(), nullptr);
    EXPECT_NE(out.str().find("kept"), std::string::npos);
    EXPECT_EQ(out.str().find("discarded"), std::string::npos);
}

TEST(TCTrace, FlagsAreNotTouchedBySwitchingTheTarget) {
    TCTrace trace;
    std::ostringstream out;
    trace.SetTrace(TCTrace::TCTracePDU);
    trace.On(out);
    trace.Off();
    trace.On(gTCErrorLog);
    EXPECT_EQ(trace.GetDumper().GetStream(), &trace);
    EXPECT_EQ(trace.Trace(TCTrace::TCTracePDU), 1);
}

} // namespace
