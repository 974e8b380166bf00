/*
 * Checks how ContainerUtils turns backslash-separated number texts into ints and doubles and back,
 * how it escapes strings and copies arrays, and how RefCntrException is cloned and thrown. The
 * parsing tests walk tables of cases: each text goes in with its exact length, and the status and
 * the values that come out are compared. Output variables in those loops start with values no case
 * expects, so a parser that leaves one unwritten is noticed. Arrays handed out by the helpers
 * belong to the test, which frees them with delete[].
 */
#include <gtest/gtest.h>

#include "modulon/framework/ContainerUtils.h"
#include "modulon/framework/RefCntrException.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Texts are given with their exact bytes; std::string keeps embedded backslashes and blanks.
struct ArrayCase {
    std::string text;
    int result;
    std::vector<double> values;
};

// Widens to double so that int and double results compare against the same table type; every int
// is exact in a double. With a count of 0 the pointer is not read, so null is fine.
template <class T> std::vector<double> asDoubles(const T* values, unsigned count) {
    std::vector<double> out;
    for (unsigned i = 0; i < count; ++i)
        out.push_back(static_cast<double>(values[i]));
    return out;
}

}  // namespace

// An odd length is refused whatever the text holds: "5" gives 0, "5 " gives 5. The limit cases are
// therefore blank-padded where needed, so that "-2147483649 " (12 characters) fails for its range
// and not for its length.
TEST(ContainerUtils, ParseISReadsTheFirstValueOfAnEvenText) {
    struct Case {
        std::string text;
        int result;
        int value;
    };
    const Case cases[] = {
        {"12\\345", 1, 12},       {"5 ", 1, 5},          {"5", 0, 0},           {"  ", 0, 0},
        {"1x", 0, 0},             {" -7 ", 1, -7},       {"+3", 1, 3},          {"2147483647  ", 1, INT_MAX},
        {"2147483648", 0, 0},     {"-2147483648 ", 1, INT_MIN}, {"-2147483649 ", 0, 0}, {"", 0, 0},
        {"- ", 0, 0},             {"7\\", 1, 7},
    };
    for (const Case& c : cases) {
        // A refused text must set the value to 0, not leave it alone.
        int value = 99;
        EXPECT_EQ(c.result, ContainerUtils::parseIS(c.text.data(), static_cast<unsigned>(c.text.size()), value))
            << "'" << c.text << "'";
        EXPECT_EQ(c.value, value) << "'" << c.text << "'";
    }
    int value = 99;
    EXPECT_EQ(0, ContainerUtils::parseIS(nullptr, 2, value));
    EXPECT_EQ(0, value);
}

// Unlike parseIS, the array form takes odd lengths. An empty value before a backslash is refused
// ("\1", "1\\2"), but one trailing backslash is allowed. Text after a blank is skipped up to the
// next backslash, so "1 x\2" gives 1 and 2 while "12x" fails.
TEST(ContainerUtils, ParseISToArrayReadsEveryValue) {
    const ArrayCase cases[] = {
        {"1\\2\\3\\4", 1, {1, 2, 3, 4}},
        {"10\\5", 1, {10, 5}},
        {" 7 \\ 8 ", 1, {7, 8}},
        {"1\\\\2", 0, {}},
        {"", 1, {}},
        {"5", 1, {5}},
        {"2147483647", 1, {2147483647.0}},
        {"2147483648", 0, {}},
        {"-2147483648", 1, {-2147483648.0}},
        {"-2147483649", 0, {}},
        {"1\\", 1, {1}},
        {"\\1", 0, {}},
        {"12x", 0, {}},
        {"1 x\\2", 1, {1, 2}},
        {"   ", 1, {}},
    };
    for (const ArrayCase& c : cases) {
        // A non-null marker that was never allocated: the parser has to replace it on every path,
        // or the delete[] below would act on it.
        int* values = reinterpret_cast<int*>(0x1);
        unsigned count = 99;
        EXPECT_EQ(c.result,
                  ContainerUtils::parseISToArray(c.text.data(), static_cast<unsigned>(c.text.size()), values, count))
            << "'" << c.text << "'";
        EXPECT_EQ(c.values, asDoubles(values, count)) << "'" << c.text << "'";
        // Null is demanded only on failure; a success without values is checked through its count
        // alone.
        if (c.result == 0) {
            EXPECT_EQ(nullptr, values);
        }
        delete[] values;
    }
}

// Out-of-range numbers still return 1, with the value clamped and errno set to ERANGE. The end
// then points at the digit that would overflow: in "99999999999" nine digits fit, the tenth does
// not, so the end is 9, or 10 with a minus sign in front.
TEST(ContainerUtils, StringToINT32ReportsWhereTheNumberEnds) {
    struct Case {
        std::string text;
        int result;
        int value;
        size_t end;
        bool range;
    };
    const Case cases[] = {
        {"12x", 0, 0, 2, false},       {"7", 1, 7, 1, false},          {"  ", 0, 0, 2, false},
        {"-", 0, 0, 1, false},         {" 42\\9", 1, 42, 3, false},    {"x", 0, 0, 0, false},
        {"99999999999", 1, INT_MAX, 9, true}, {"-99999999999", 1, INT_MIN, 10, true},
    };
    for (const Case& c : cases) {
        // Library calls do not reset errno on success, so an ERANGE from an earlier call would be
        // taken for this one's.
        errno = 0;
        int value = 99;
        const char* end = nullptr;
        EXPECT_EQ(c.result,
                  ContainerUtils::stringToINT32(c.text.data(), static_cast<unsigned>(c.text.size()), value, &end))
            << c.text;
        EXPECT_EQ(c.value, value) << c.text;
        EXPECT_EQ(c.end, static_cast<size_t>(end - c.text.data())) << c.text;
        EXPECT_EQ(c.range, errno == ERANGE) << c.text;
    }
    int value = 1;
    // Null text must reset the end pointer as well, hence the non-null start.
    const char* end = "unchanged";
    EXPECT_EQ(0, ContainerUtils::stringToINT32(nullptr, 4, value, &end));
    EXPECT_EQ(nullptr, end);
}

// The single form refuses odd lengths, as parseIS does, and also numbers too large or too small
// for a double, such as "1e999 " and "1e-400".
TEST(ContainerUtils, ParseDSAndParseDSToArray) {
    struct Case {
        std::string text;
        int result;
        double value;
    };
    const Case single[] = {
        {"1e999 ", 0, 0}, {"0.5", 0, 0},        {"0.5 ", 1, 0.5},   {"  ", 0, 0},  {" -1.25\\3", 1, -1.25},
        {"1.5x", 0, 0},   {"1e-400", 0, 0},     {"7\\", 1, 7},      {"", 0, 0},    {"x1", 0, 0},
        {"12", 1, 12},    {"-0.000123456789 ", 1, -0.000123456789},
    };
    for (const Case& c : single) {
        double value = 99;
        EXPECT_EQ(c.result, ContainerUtils::parseDS(c.text.data(), static_cast<unsigned>(c.text.size()), value))
            << "'" << c.text << "'";
        EXPECT_EQ(c.value, value) << "'" << c.text << "'";
    }

    // Here an odd length is a success without values, so "1.5" gives 1 and an empty array. Empty
    // values are skipped rather than refused: "1\\2" gives 1 and 2, where parseISToArray fails.
    const ArrayCase arrays[] = {
        {"1.5\\2.5 ", 1, {1.5, 2.5}}, {"1.5 x\\2 ", 1, {1.5, 2}}, {"1.5x\\2.0", 0, {}},
        {"1\\\\2", 1, {1, 2}},        {"1.5", 1, {}},             {"", 1, {}},
        {"1e999 ", 0, {}},            {"abcd", 0, {}},            {"\\abc", 0, {}},      {" \\ ", 1, {}},
        {"-3\\\\", 1, {-3}},          {"\\\\", 1, {}},
    };
    for (const ArrayCase& c : arrays) {
        double* values = reinterpret_cast<double*>(0x1);
        unsigned count = 99;
        EXPECT_EQ(c.result,
                  ContainerUtils::parseDSToArray(c.text.data(), static_cast<unsigned>(c.text.size()), values, count))
            << "'" << c.text << "'";
        EXPECT_EQ(c.values, asDoubles(values, count)) << "'" << c.text << "'";
        // An odd length returns 1 yet must leave the pointer null, just like a failure.
        if (c.result == 0 || c.text.size() % 2 != 0) {
            EXPECT_EQ(nullptr, values) << "'" << c.text << "'";
        }
        delete[] values;
    }
}

TEST(ContainerUtils, FormattersJoinWithBackslashesAndDecimalStringsFitSixteenCharacters) {
    const int ints[] = {-1, 7, INT_MIN};
    EXPECT_EQ(RWCString("-1\\7\\-2147483648"), ContainerUtils::INT32ArrayToIS(ints, 3));
    EXPECT_EQ(RWCString(), ContainerUtils::INT32ArrayToIS(nullptr, 3));
    EXPECT_EQ(RWCString(), ContainerUtils::INT32ArrayToIS(ints, 0));

    const double pair[] = {0.1, 2};
    EXPECT_EQ(RWCString("0.1\\2"), ContainerUtils::doubleArrayToDS(pair, 2));
    EXPECT_EQ(RWCString(), ContainerUtils::doubleArrayToDS(nullptr, 1));

    struct Case {
        double value;
        const char* text;
    };
    // Digits are given up until the text fits, so a minus sign costs one: 1/3 keeps 14 decimals,
    // -1/3 keeps 13. Plain notation stays while it fits: -123456789012345 takes exactly 16
    // characters, and one more digit forces an exponent. Trailing zeros of the mantissa are
    // dropped, which leaves "-1.23456789E+15" at 15.
    const Case cases[] = {
        {0.1, "0.1"},
        {12.5, "12.5"},
        {-300, "-300"},
        {0.661468, "0.661468"},
        {-1024, "-1024"},
        {70.5, "70.5"},
        {1e20, "1E+20"},
        {1.5e-300, "1.5E-300"},
        {0.0, "0"},
        {1.0 / 3, "0.33333333333333"},
        {-1.0 / 3, "-0.3333333333333"},
        {-1.234567890123456789e-100, "-1.23456789E-100"},
        {0.0001234567890123456, "0.00012345678901"},
        {123456789012345678.0, "1.2345678901E+17"},
        {123456789012345.0, "123456789012345"},
        {-123456789012345.0, "-123456789012345"},
        {-1234567890123456.0, "-1.23456789E+15"},
        {1.7976931348623157e308, "1.797693134E+308"},  // not rounded up past the largest double
        {-1.7976931348623157e308, "-1.79769313E+308"},
    };
    for (const Case& c : cases) {
        RWCString text = ContainerUtils::doubleArrayToDS(&c.value, 1);
        EXPECT_EQ(RWCString(c.text), text) << c.value;
        EXPECT_LE(text.length(), 16u) << c.value;
    }

    // Across magnitudes and signs every value fits and reads back close to what was written.
    for (int exponent = -320; exponent <= 308; exponent += 7) {
        for (double mantissa : {1.0, -1.0, 3.141592653589793, -9.87654321098765}) {
            // The steps of 7 from -320 end at 303, so no product overflows; the lowest ones are
            // subnormal.
            double value = mantissa * std::pow(10.0, exponent);
            RWCString text = ContainerUtils::doubleToDS(value);
            ASSERT_LE(text.length(), 16u) << value;
            // parseDS refuses odd lengths, so a blank evens the text out.
            RWCString padded = text.length() % 2 ? text + " " : text;
            double back = 0;
            if (ContainerUtils::parseDS(padded.data(), static_cast<unsigned>(padded.length()), back)) {
                // The tolerance is relative because the tightest form, a negative number with a
                // three-digit exponent, keeps only nine significant digits. Texts that parseDS
                // refuses are not compared.
                EXPECT_NEAR(value, back, std::fabs(value) * 1e-8) << text.data();
            }
        }
    }
}

TEST(ContainerUtils, EscapeString) {
    struct Case {
        std::string value;
        bool quote;
        std::string escaped;
    };
    // Quoting adds the outer quotes and escapes inner ones; without it a backslash stays single.
    // Control characters without a letter escape, and bytes from 0x7f up, become three octal
    // digits: 0x1f is \037, 0xc8 is \310. The case with an embedded NUL passes its length, since a
    // plain literal would end at the NUL.
    const Case cases[] = {
        {"a\"b", true, "\"a\\\"b\""},
        {"\t", false, "\\t"},
        {"\\", false, "\\"},
        {"plain text", false, "plain text"},
        {"", true, "\"\""},
        {"\a\b\n\v\f\r", false, "\\a\\b\\n\\v\\f\\r"},
        {std::string("x\0y", 3), false, "x\\000y"},
        {"\x01\x1f\x7f", false, "\\001\\037\\177"},
        {"\xc8\xff", true, "\"\\310\\377\""},
        {"~ ", false, "~ "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RWCString(c.escaped), ContainerUtils::escapeString(RWCString(c.value), c.quote)) << c.escaped;
}

TEST(ContainerUtils, CopyArrayAndToString) {
    EXPECT_EQ(nullptr, ContainerUtils::copyArray(static_cast<const int*>(nullptr), 3));
    const int source[] = {1, -2, 3};
    EXPECT_EQ(nullptr, ContainerUtils::copyArray(source, 0));
    std::unique_ptr<int[]> ints(ContainerUtils::copyArray(source, 3));
    ASSERT_NE(nullptr, ints.get());
    EXPECT_NE(source, ints.get());
    // The outer parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ((std::vector<int>{1, -2, 3}), std::vector<int>(ints.get(), ints.get() + 3));

    const double doubles[] = {0.5, 1e300};
    std::unique_ptr<double[]> d(ContainerUtils::copyArray(doubles, 2));
    EXPECT_EQ(1e300, d[1]);
    const unsigned short words[] = {0xFFFF, 1};
    std::unique_ptr<unsigned short[]> w(ContainerUtils::copyArray(words, 2));
    EXPECT_EQ(0xFFFF, w[0]);
    const char bytes[] = "abc";
    // The void overload counts bytes, so 3 copies the letters without the terminator.
    std::unique_ptr<unsigned char[]> b(static_cast<unsigned char*>(ContainerUtils::copyArray(static_cast<const void*>(bytes), 3)));
    EXPECT_EQ('c', b[2]);
    // 0x20000000 doubles of 8 bytes make 2^32 bytes, just past a 32-bit size. The call must throw
    // before it copies, as the source holds only two elements.
    EXPECT_THROW(ContainerUtils::copyArray(doubles, 0x20000000u), std::bad_alloc);

    EXPECT_EQ(RWCString("0"), ContainerUtils::toString(0));
    EXPECT_EQ(RWCString("-2147483648"), ContainerUtils::toString(INT_MIN));
    EXPECT_EQ(RWCString("1234567"), ContainerUtils::toString(1234567));
}

TEST(ContainerUtils, RefCntrException) {
    RefCntrException plain;
    EXPECT_STREQ("RefCntrException", plain.GetType());
    EXPECT_STREQ("", plain.why());
    RefCntrException error("no such module");
    // The clone is owned by the caller and must keep the derived type, though it is returned
    // through the base class.
    std::unique_ptr<ExceptionBase> clone(error.Clone());
    EXPECT_NE(nullptr, dynamic_cast<RefCntrException*>(clone.get()));
    EXPECT_STREQ("no such module", clone->why());
    EXPECT_STREQ("RefCntrException", clone->GetType());
    try {
        // Catching by base reference avoids slicing, so ToString still puts the derived type name
        // before the message.
        throw error;
    } catch (const ExceptionBase& caught) {
        EXPECT_EQ(RWCString("RefCntrException: no such module"), caught.ToString());
    }
}
