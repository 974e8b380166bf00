/*
 * Checks which stream GetStream() of a DICOMObjectDumper returns: its own if one is set, else the
 * process-wide default, else null. A stream is given as a LogStream, which is used as it stands,
 * as a plain ostream, which gets wrapped, or as a file name. The default is static and at first
 * points at a local LogStream, so the first test has to replace it before that local goes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "tagcore/foundation/DICOMObjectDumper.h"

namespace {

TEST(DICOMObjectDumper, WritesToItsOwnStreamElseTheDefaultStreamElseNowhere) {
    std::ostringstream out, defaultOut;
    LogStream log(out), defaultLog(defaultOut);
    DICOMObjectDumper dumper;
    EXPECT_EQ(dumper.GetStream(), nullptr);
    DICOMObjectDumper::SetDefaultStream(defaultLog);
    EXPECT_EQ(dumper.GetStream(), &defaultLog);
    dumper.SetStream(log);
    EXPECT_EQ(dumper.GetStream(), &log);

    DICOMObjectDumper copy(defaultLog);
    // The copy starts out on the other stream, so this shows that assignment replaces it with the
    // very same LogStream.
    copy = dumper;
    EXPECT_EQ(copy.GetStream(), &log);

    dumper.SetStream(static_cast<const std::ostream&>(out)); // a LogStream of its own over the caller's stream
    ASSERT_NE(dumper.GetStream(), nullptr);
    EXPECT_NE(dumper.GetStream(), &log);
    *dumper.GetStream() << "via own";
    EXPECT_EQ(out.str(), "via own");

    DICOMObjectDumper::SetDefaultStream(static_cast<const std::ostream&>(defaultOut));
    *DICOMObjectDumper().GetStream() << "via default";
    EXPECT_EQ(defaultOut.str(), "via default");
    DICOMObjectDumper::SetDefaultStream(RWCString()); // lets the owned default stream go: none now
    EXPECT_EQ(DICOMObjectDumper().GetStream(), nullptr);
}

TEST(DICOMObjectDumper, AFileStreamIsOnlyOpenedOnAnExistingFileAndAppendsToIt) {
    // mkstemp() writes the chosen name back into this array, so it can't be a const literal.
    char name[] = "/tmp/qn-dump-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "before\n", 7), 7);
    close(fd);
    {
        // The scope ends the dumper before the file is read back.
        DICOMObjectDumper dumper;
        dumper.SetStream(RWCString(name));
        ASSERT_NE(dumper.GetStream(), nullptr);
        *dumper.GetStream() << "after\n";
        dumper.SetStream(RWCString((std::string(name) + ".missing").c_str()));
        EXPECT_EQ(dumper.GetStream(), nullptr);
        EXPECT_NE(access((std::string(name) + ".missing").c_str(), F_OK), 0) << "no file is created";
    }
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "before\nafter\n");
    std::remove(name);
}

} // namespace
