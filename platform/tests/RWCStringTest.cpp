/*
 * Tests the string class on stripping, searching, slicing, comparing and stream reading, then the
 * tokenizer. Larger groups are tables run by a loop that streams the input into the failure
 * message. tokens() drives a tokenizer to its end so that whole token lists can be compared.
 * Several cases embed NUL bytes to show that content is measured by length, not by a terminator.
 */
#include "platform/rw/RWCString.h"
#include "platform/rw/RWCTokenizer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Only the ends are stripped, so the blank inside "ab c" stays, and a string made up of the
// stripped character becomes empty.
TEST(RWCStringTest, Strip) {
    struct Case {
        const char* in;
        RWCString::stripType how;
        char c;
        const char* out;
    } cases[] = {
        {"  ab c  ", RWCString::both, ' ', "ab c"},
        {"  ab c  ", RWCString::leading, ' ', "ab c  "},
        {"  ab c  ", RWCString::trailing, ' ', "  ab c"},
        {"      ", RWCString::both, ' ', ""},
        {"      ", RWCString::trailing, ' ', ""},
        {"", RWCString::both, ' ', ""},
        {"abc", RWCString::both, ' ', "abc"},
        {"\tab\t", RWCString::both, ' ', "\tab\t"},  // only the given character
        {"00120", RWCString::leading, '0', "120"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RWCString(c.in).strip(c.how, c.c), c.out) << '"' << c.in << '"';
    EXPECT_EQ(RWCString("x  ").strip(), "x");  // trailing blanks by default
}

TEST(RWCStringTest, IndexEdgeCases) {
    // The text has 19 characters. Searching "1.2" from 1 skips the match at 0 and finds the one at
    // 14. An empty pattern matches at its start position up to 19, but not at 20, and a null
    // pattern is not found.
    const RWCString s("1.2.840.10008.1.2.1");
    struct Case {
        const char* pat;
        size_t start;
        RWCString::caseCompare cmp;
        size_t expected;
    } cases[] = {
        {".", 0, RWCString::exact, 1},
        {".", 2, RWCString::exact, 3},
        {"1.2", 1, RWCString::exact, 14},
        {"", 0, RWCString::exact, 0},
        {"", s.length(), RWCString::exact, s.length()},
        {"", s.length() + 1, RWCString::exact, RW_NPOS},
        {".", s.length() + 5, RWCString::exact, RW_NPOS},
        {"1.2.840.10008.1.2.1.", 0, RWCString::exact, RW_NPOS},
        {"9", 0, RWCString::exact, RW_NPOS},
        {nullptr, 0, RWCString::exact, RW_NPOS},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.index(c.pat, c.start, c.cmp), c.expected) << (c.pat ? c.pat : "(null)") << " from " << c.start;

    const RWCString t("PrivateCreator = ACME");
    // The capital C of "Creator" is at position 7, so a search from 8 has already passed it.
    EXPECT_EQ(t.index("creator", 0, RWCString::ignoreCase), 7u);
    EXPECT_EQ(t.index("creator", 8, RWCString::ignoreCase), RW_NPOS);
    EXPECT_EQ(t.index("creator"), RW_NPOS);
    EXPECT_EQ(t.index("ACME!", 0, RWCString::ignoreCase), RW_NPOS);
    EXPECT_EQ(s.last('.'), 17u);
    EXPECT_EQ(s.first('.'), 1u);
    EXPECT_EQ(RWCString("abc").last('.'), RW_NPOS);
    EXPECT_EQ(RWCString("a:1:1").index(":1"), 1u);

    // Embedded NUL bytes are ordinary content.
    const RWCString z("ab\0cd\0ef", 8);
    // The lengths 8 and 2 are passed explicitly because a terminator scan would stop at the first
    // NUL. The NUL at 2 is followed by 'c', so "\0e" first matches at 5.
    EXPECT_EQ(z.length(), 8u);
    EXPECT_EQ(z.index("\0e", 2, 0, RWCString::exact), 5u);
    EXPECT_EQ(z.index('f'), 7u);
}

TEST(RWCStringTest, SubstringsClampToTheString) {
    const RWCString s("ABCDEF");
    // The arguments are start and length. A length past the end is cut, so (4, 100) gives the last
    // two characters, and a start at or past the end gives an empty part.
    EXPECT_EQ(s(2, 3), "CDE");
    EXPECT_EQ(s(4, 100), "EF");
    EXPECT_EQ(s(6, 1), "");
    EXPECT_EQ(s(100, 1), "");
    EXPECT_EQ(s(0, 0), "");

    RWCString w("ABCDEF");
    // The two characters "BC" give way to three, so the string grows from 6 to 7.
    w(1, 2) = "xyz";  // replaces the part in place
    EXPECT_EQ(w, "AxyzDEF");
    // The length is clamped on assignment too: only "EF" is replaced.
    w(5, 100) = "!";
    EXPECT_EQ(w, "AxyzD!");
    w(100, 3) = "+";  // past the end: appends at the end
    EXPECT_EQ(w, "AxyzD!+");
    RWCString part(w(0, 2));
    EXPECT_EQ(part, "Ax");
}

TEST(RWCStringTest, ComparesAndHashesByteWise) {
    // Upper-case ASCII letters have lower byte values than lower-case ones, 'A' being 65 and 'a'
    // 97.
    EXPECT_LT(RWCString("ABC").compareTo("abc"), 0);
    EXPECT_EQ(RWCString("ABC").compareTo("abc", RWCString::ignoreCase), 0);
    EXPECT_GT(RWCString("abd").compareTo("abc"), 0);
    EXPECT_LT(RWCString("ab").compareTo("abc"), 0);
    // Null compares as the empty string.
    EXPECT_EQ(RWCString("").compareTo(nullptr), 0);
    const RWCString withNul("ab\0c", 4);
    EXPECT_GT(withNul.compareTo(RWCString("ab")), 0);
    EXPECT_NE(withNul, RWCString("ab"));
    EXPECT_LT(RWCString("Z"), RWCString("a"));

    // The pointer's type selects the static hash() from the overloads, which a member function
    // could not match.
    unsigned (*fn)(const RWCString&) = &RWCString::hash;  // usable as a collection's hash function
    EXPECT_EQ(fn(RWCString("1.2.3")), RWCString("1.2.3").hash());
    EXPECT_NE(RWCString("abc").hash(), RWCString("ABC").hash());
    // Strings that are equal when case is ignored must also hash alike in that mode, or a hashed
    // collection would miss them.
    EXPECT_EQ(RWCString("abc").hash(RWCString::ignoreCase), RWCString("ABC").hash(RWCString::ignoreCase));
}

TEST(RWCStringTest, ReadsLinesAndWholeStreams) {
    std::istringstream in("first line\n\n  second\nlast");
    RWCString line;
    std::vector<std::string> lines;
    // By default leading white space is skipped, which swallows the empty line and the indent
    // before "second", so four lines yield three. The last one counts although no newline ends it.
    while (line.readLine(in))
        lines.push_back(line.std());
    EXPECT_EQ(lines, (std::vector<std::string>{"first line", "second", "last"}));

    std::istringstream in2("a\n\nb");
    lines.clear();
    // With false the empty line is kept as a line of its own.
    while (line.readLine(in2, false))
        lines.push_back(line.std());
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b"}));

    std::string big(20000, 'q');
    // A read that stopped at a NUL would lose everything from position 12345 on.
    big[12345] = '\0';
    std::istringstream in3(big);
    RWCString all;
    all.readFile(in3);
    EXPECT_EQ(all.std(), big);
}

std::vector<std::string> tokens(const char* text, const char* delims) {
    RWCTokenizer next(text);
    std::vector<std::string> out;
    // A null token marks the end. This works as a loop condition because empty runs between
    // delimiters are skipped and not returned as tokens.
    for (RWCString t = next(delims); !t.isNull(); t = next(delims))
        out.push_back(t.std());
    return out;
}

TEST(RWCTokenizerTest, SkipsEmptyRuns) {
    using V = std::vector<std::string>;
    // Each character of delims separates on its own, so ",\\" splits at commas and at backslashes.
    // With no delimiters the whole text is one token.
    struct Case {
        const char* text;
        const char* delims;
        V expected;
    } cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,,b", ",", {"a", "b"}},
        {",,a,,", ",", {"a"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"ORIGINAL\\PRIMARY,,AXIAL", ",\\", {"ORIGINAL", "PRIMARY", "AXIAL"}},
        {"no delimiter", ",", {"no delimiter"}},
        {"a b\t\tc\n", " \t\n", {"a", "b", "c"}},
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokens(c.text, c.delims), c.expected) << '"' << c.text << '"';

    // The delimiters may change between calls; the end stays the end.
    RWCTokenizer next(RWCString("TRACE=IO,MEMORY"));
    // The '=' is consumed along with "TRACE", so the next call starts at "IO" and splits the rest
    // by its own delimiter.
    EXPECT_EQ(next("="), "TRACE");
    EXPECT_EQ(next(","), "IO");
    EXPECT_EQ(next(','), "MEMORY");
    EXPECT_EQ(next(","), "");
    EXPECT_EQ(next(","), "");
}

} // namespace
