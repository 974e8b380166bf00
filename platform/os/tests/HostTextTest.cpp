#include "platform/os/HostText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HostTextTest, HostBytesAndUtf16) {
    struct Case {
        std::string host;
        std::u16string text;
        bool roundTrip; // toHost(text) gives the host bytes back
    };
    const Case cases[] = {
        {"", u"", true},
        {"plain/ascii", u"plain/ascii", true},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9", true},
        {"\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C", true},
        {"\xF0\x9F\x98\x80", u"\U0001F600", true},
        {"a\xC0\x80"
         "b",
         std::u16string(u"a\0b", 3), true},
        {"\xED\xA0\xBD", u"\xD83D", true},                  // a surrogate alone
        {"\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600", false}, // Java's form of a pair
        {"\xE9t\xE9", u"\u00E9t\u00E9", false},             // not UTF-8: bytes as their characters
        {"\xC3", u"\u00C3", false},                         // cut short
        {"\xC1\xA1\xF5\x80\x80\x80", u"\u00C1\u00A1\u00F5\u0080\u0080\u0080", false}, // overlong, too large
        {"\xE0\x80\xAF", u"\u00E0\u0080\u00AF", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostText::toUtf16(c.host), c.text) << c.host;
        if (c.roundTrip) {
            EXPECT_EQ(HostText::toHost(c.text), c.host) << c.host;
        }
        EXPECT_EQ(HostText::toUtf16(HostText::toHost(c.text)), c.text) << c.host;
    }
}

// One line of plain text: the three forms its users ask for (a launcher's log, a key=value answer that keeps
// UTF-8 names, a detector log line that keeps backslashes).
TEST(HostTextTest, EscapedTextStaysOneLine) {
    const std::string text("C:\\a\nb\rc\0d\x1B[2J\x7F Gr\xC3\xBC\xC3\x9F" "e", 23);
    EXPECT_EQ(HostText::escaped(text, true, false), "C:\\x5Ca\\x0Ab\\x0Dc\\x00d\\x1B[2J\\x7F Gr\\xC3\\xBC\\xC3\\x9Fe");
    EXPECT_EQ(HostText::escaped(text, true, true), "C:\\x5Ca\\x0Ab\\x0Dc\\x00d\\x1B[2J\\x7F Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(HostText::escaped(text, false, false), "C:\\a\\x0Ab\\x0Dc\\x00d\\x1B[2J\\x7F Gr\\xC3\\xBC\\xC3\\x9Fe");
    EXPECT_EQ(HostText::escaped("plain /opt/quorin", true, false), "plain /opt/quorin");
}

} // namespace
