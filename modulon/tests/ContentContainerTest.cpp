// Decimal values and the containers that hold them: content item modifiers and protocol context (DS
// arrays), protocol codes, contributing equipment (one DS value), and the record of modified attributes.
#include <gtest/gtest.h>

#include "modulon/codes/ContentItemModifierSequence.h"
#include "modulon/codes/ContributingEquipmentSequence.h"
#include "modulon/codes/ModifiedAttributesSequence.h"
#include "modulon/codes/OriginalAttributesSequence.h"
#include "modulon/codes/PerformedProtocolCodeSequence.h"
#include "modulon/codes/ProtocolContextSequence.h"
#include "modulon/codes/ScheduledProtocolCodeSequence.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "tagcore/datamodel/MVRFactory.h"

#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using containers::Difference;
using containers::Entry;
using containers::NewArray;
using containers::RecordingHandler;
using containers::Str;

namespace {

// The test suite loads the data dictionary once, before its first test. The fixture holds no other
// state, so each test builds its own data sets and items.
class ContentContainerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

// Copies the held numbers through the item's count and array pointer. With count 0 the loop body
// doesn't run, so an item with a null array yields an empty vector.
std::vector<double> Values(const ContentItemModifierSequenceItem& item) {
    std::vector<double> out;
    for (unsigned i = 0; i < item.getNumericValueElementLength(); ++i)
        out.push_back(item.getNumericValueElement()[i]);
    return out;
}

// Sets a locale for the C++ streams and the C library, and restores the previous ones.
class LocaleInForce {
public:
    explicit LocaleInForce(const std::locale& locale, const char* name)
        : itsCpp(std::locale::global(locale)), itsC(std::setlocale(LC_ALL, nullptr)) {
        itsSet = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleInForce() {
        std::locale::global(itsCpp);
        std::setlocale(LC_ALL, itsC.c_str());
    }
    // False when the C library did not know the name: setlocale then returns null and changes
    // nothing. Callers check this before they rely on the locale.
    bool set() const { return itsSet; }

private:
    std::locale itsCpp;
    std::string itsC;
    bool itsSet;
};

TEST_F(ContentContainerTest, NumericValuesReadFromTheRawBytes) {
    // Values as a data set stores them; `type` is the element's value representation ("" untyped).
    struct Case {
        const char* name;
        std::string raw;
        const char* type;
        // The expected presence flag. It is independent of the array and its count: an empty
        // element is present and still holds nothing.
        bool present;
        // Checked apart from the values because a count of 0 has two forms. Four blanks leave an
        // allocated array without numbers, while an empty or odd-length element leaves a null
        // pointer.
        bool array;  // an array is held
        std::vector<double> values;
        // The text that save() produces, padded with one blank to an even length. "12.5\-300" has
        // nine characters, so a tenth is added; "-0.5" has four and stays as it is.
        std::string written;  // when present
    };
    // The rows separate three outcomes. Blanks and empty components are skipped, so 1.5, nothing,
    // 3 gives two values. An empty or odd-length element is present without numbers. A stray
    // letter, a number out of range or an unsuitable type makes the element not present at all,
    // rather than keeping what was parsed before the fault.
    const Case cases[] = {
        {"two values, blanks around them", "12.5 \\ -3E2 ", "DS", true, true, {12.5, -300}, "12.5\\-300 "},
        {"an empty value between two", "1.5\\\\3", "DS", true, true, {1.5, 3}, "1.5\\3 "},
        {"two numbers without a backslash: the first", "1 2 ", "DS", true, true, {1}, "1 "},
        {"blanks only: present without values", "    ", "DS", true, true, {}, ""},
        {"empty: present without an array", "", "DS", true, false, {}, ""},
        {"odd length (no pad): present without values", "1.5", "DS", true, false, {}, ""},
        {"a letter after the number", "1.5x", "DS", false, false, {}, ""},
        {"a letter before the number", "x1.5", "DS", false, false, {}, ""},
        {"too large for a double", "1E400 ", "DS", false, false, {}, ""},
        {"infinity", "inf ", "DS", false, false, {}, ""},
        {"not a number", "nan ", "DS", false, false, {}, ""},
        {"hexadecimal", "0x10", "DS", false, false, {}, ""},
        {"stored as US bytes", "12", "US", false, false, {}, ""},
        {"stored as OB bytes", "1.5 ", "OB", false, false, {}, ""},
        {"read as UN", "2.5 ", "UN", true, true, {2.5}, "2.5 "},
        {"untyped", "-0.5", "", true, true, {-0.5}, "-0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source;
        PutText(source, 0x0040, 0xA040, "NUM");
        // An empty type string is passed on as a null pointer, which stands for an element without
        // a value representation.
        PutRaw(source, 0x0040, 0xA30A, c.raw, *c.type ? c.type : nullptr);
        std::unique_ptr<ContentItemModifierSequenceItem> item(ContentItemModifierSequenceItem::create(source));
        EXPECT_EQ(1, item->isValueTypeElementPresent()) << "the other attributes are read";
        EXPECT_EQ(c.present, item->isNumericValueElementPresent() == 1);
        EXPECT_EQ(c.array, item->getNumericValueElement() != nullptr);
        EXPECT_EQ(c.values, Values(*item));

        DICOMDataObject target;
        // Saving goes into a fresh data set, so whatever is found there was written by the item.
        // An element that was refused on reading must not reappear, not even empty.
        item->save(target);
        if (c.present) {
            ASSERT_NE(nullptr, target.GetVR(0x0040, 0xA30A));
            EXPECT_EQ(c.written, ValueText(target, 0x0040, 0xA30A));
            // The type written does not follow the type read: the UN and untyped rows come out as
            // DS too.
            EXPECT_EQ("DS", TypeOf(target, 0x0040, 0xA30A));
        } else {
            EXPECT_EQ(nullptr, target.GetVR(0x0040, 0xA30A));
        }
    }
}

TEST_F(ContentContainerTest, OneDecimalValue) {
    struct Case {
        const char* name;
        std::string raw;
        bool present;
        double value;
    };
    // One value follows stricter rules than the array of the test above. Odd length, zero length
    // and blanks make the element not present here, whereas the array stays present without
    // numbers. As with the array, a letter after the number refuses it: "12a " does not become 12.
    const Case cases[] = {
        {"one value", "0.5 ", true, 0.5},
        {"the first of two", " -2\\7 ", true, -2},
        {"odd length", "0.5", false, 0},
        {"zero length", "", false, 0},
        {"blanks only", "  ", false, 0},
        {"a trailing letter", "12a ", false, 0},
        {"infinity", "-inf", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source;
        PutRaw(source, 0x0018, 0x1050, c.raw);
        PutText(source, 0x0008, 0x0070, "ACME");
        std::unique_ptr<ContributingEquipmentSequenceItem> item(ContributingEquipmentSequenceItem::create(source));
        EXPECT_EQ(c.present, item->isSpatialResolutionElementPresent() == 1);
        // An element that is not present reads as 0, so the flag is needed to tell it from a
        // stored zero. Exact comparison works because 0.5 and -2 have exact binary forms.
        EXPECT_EQ(c.value, item->getSpatialResolutionElement());
        EXPECT_EQ(1, item->isManufacturerElementPresent());
    }

    // A value set by a caller: zero is written "0", 0.1 "0.1"; printed with six significant digits.
    ContributingEquipmentSequenceItem item;
    // Zero is a real value once a caller sets it: it must be written, not taken for the 0 that an
    // absent element returns.
    item.setSpatialResolutionElement(0.0);
    DICOMDataObject target;
    item.save(target);
    EXPECT_EQ("0 ", ValueText(target, 0x0018, 0x1050));
    item.setSpatialResolutionElement(0.1);
    // Saves into the same data set again, so the new text has to replace the "0 " from the first
    // save.
    item.save(target);
    EXPECT_EQ("0.1 ", ValueText(target, 0x0018, 0x1050));
    EXPECT_EQ("itsSpatialResolutionElement = 0.1", Entry(Str(item.toString(0)), "itsSpatialResolutionElement"));
    // The six digits apply to the printed report alone. The next test shows that save() keeps far
    // more digits of a third.
    item.setSpatialResolutionElement(1.0 / 3);
    EXPECT_EQ("itsSpatialResolutionElement = 0.333333", Entry(Str(item.toString(0)), "itsSpatialResolutionElement"));
}

TEST_F(ContentContainerTest, DecimalsWrittenFitSixteenCharactersAndReadBack) {
    struct Case {
        double value;
        double tolerance;  // relative
    };
    // The tolerance follows from the digits that fit into 16 characters. A sign and a three-digit
    // exponent cost room, so the values near 1e300 get 1e-8, while a third keeps about 14 digits.
    // Tolerance 0 marks values whose short text must read back exactly. The largest double is
    // special: rounded up to 1.797693135e308 it would be out of range and refused on reading, so
    // its text has to stay at or below the true value.
    const Case cases[] = {
        {1.0 / 3, 1e-14},
        {1e-300, 1e-14},
        {-1.2345678901234567e300, 1e-8},
        {0.1 + 0.2, 1e-14},
        {123456789012345678.0, 1e-10},
        {-0.0, 0},
        {0.1, 0},
        {2, 0},
        {-300, 0},
        {0.661468, 0},
        {std::numeric_limits<double>::max(), 1e-8},
    };
    std::vector<double> all;
    for (const Case& c : cases)
        all.push_back(c.value);
    ContentItemModifierSequenceItem item;
    // The item takes over the array and releases it later, so the test neither keeps nor deletes
    // it.
    item.setNumericValueElement(NewArray<double>(all), static_cast<unsigned>(all.size()));
    DICOMDataObject target;
    item.save(target);
    const std::string written = ValueText(target, 0x0040, 0xA30A);

    std::vector<std::string> texts;
    // The pad blank is cut off before splitting. Otherwise it would stick to the last number and
    // could push a text of 16 characters to 17.
    std::stringstream split(written.substr(0, written.find_last_not_of(' ') + 1));
    for (std::string text; std::getline(split, text, '\\');)
        texts.push_back(text);
    // Stops the test on a wrong count, since the fixed indexes below would otherwise read past the
    // end of the vector.
    ASSERT_EQ(all.size(), texts.size()) << written;
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_LE(texts[i].size(), 16u) << texts[i];
    // The fixed indexes here and in the sign check at the end follow the order of the cases: 5 is
    // -0.0, 6 is 0.1, 9 is 0.661468. A row inserted before them shifts them all.
    EXPECT_EQ("0.1", texts[6]);
    EXPECT_EQ("2", texts[7]);
    EXPECT_EQ("-300", texts[8]);
    EXPECT_EQ("0.661468", texts[9]);
    EXPECT_EQ("-0", texts[5]);

    std::unique_ptr<ContentItemModifierSequenceItem> back(ContentItemModifierSequenceItem::create(target));
    ASSERT_EQ(all.size(), back->getNumericValueElementLength());
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        // EXPECT_NEAR takes an absolute bound, so the relative tolerance is scaled by the value.
        // With tolerance 0 the bound is 0 and the numbers must be equal.
        EXPECT_NEAR(all[i], back->getNumericValueElement(static_cast<unsigned>(i)), std::fabs(all[i]) * cases[i].tolerance);
    }
    // The loop cannot see a lost sign, because 0.0 and -0.0 compare equal. Only the sign bit tells
    // them apart.
    EXPECT_TRUE(std::signbit(back->getNumericValueElement(5u))) << "minus zero stays negative";
}

TEST_F(ContentContainerTest, NumbersIgnoreACommaDecimalLocale) {
    // The library runs inside a JVM that may set a locale whose decimal separator is a comma, for C++
    // streams and for the C library alike.
    std::locale comma;
    // The constructor throws when the system lacks the locale. FAIL also leaves the test, so a
    // machine without it reports an error instead of passing with decimal points in force.
    try {
        comma = std::locale("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        FAIL() << "the locale de_DE.UTF-8 is missing: tools/setup.sh generates it";
    }
    // These three outlive the block below: the library's work happens while the comma locale is in
    // force, and its results are compared after the block.
    std::vector<double> read;
    DICOMDataObject target;
    std::string printed;
    {
        LocaleInForce german(comma, "de_DE.UTF-8");
        ASSERT_TRUE(german.set());
        // A stream takes the global locale when it is constructed, so the probe has to be created
        // after the switch to show its effect.
        std::ostringstream probe;
        probe << 0.5;
        char c[16];
        std::snprintf(c, sizeof c, "%g", 0.5);
        // Without these two probes the test could pass for the wrong reason: if the comma were not
        // in force, even code that depends on the locale would give decimal points.
        ASSERT_EQ("0,5", probe.str()) << "the locale is in force for streams";
        ASSERT_STREQ("0,5", c) << "and for the C library";

        DICOMDataObject source;
        // Under a comma locale a plain strtod would read "12.5" as 12 and stop at the point, and
        // the rest would look like a stray character. Both numbers have a fraction so that such a
        // stop shows.
        PutRaw(source, 0x0040, 0xA30A, "12.5\\0.25 ");
        std::unique_ptr<ContentItemModifierSequenceItem> item(ContentItemModifierSequenceItem::create(source));
        read = Values(*item);
        ContributingEquipmentSequenceItem equipment;
        equipment.setSpatialResolutionElement(0.125);
        item->save(target);
        equipment.save(target);
        printed = Str(item->toString(0)) + Str(equipment.toString(0));
    }
    EXPECT_EQ((std::vector<double>{12.5, 0.25}), read);
    EXPECT_EQ("12.5\\0.25 ", ValueText(target, 0x0040, 0xA30A));
    EXPECT_EQ("0.125 ", ValueText(target, 0x0018, 0x1050));
    // The comma here separates two list entries and is no decimal sign; each number still has its
    // point.
    EXPECT_NE(std::string::npos, printed.find("  12.5, 0.25\n"));
    EXPECT_NE(std::string::npos, printed.find("itsSpatialResolutionElement = 0.125"));
}

TEST_F(ContentContainerTest, NumericValuesPrintInRowsOfTen) {
    ContentItemModifierSequenceItem item;
    std::vector<double> values;
    for (int i = 1; i <= 25; ++i)
        values.push_back(i + 0.5);
    // The numbers 1.5 to 25.5 fill two full rows and one of five, which covers a full row, the
    // change of rows and a last row that ends early.
    item.setNumericValueElement(NewArray<double>(values), 25);
    const std::string p = "  ";  // indent 1
    std::string rows = "itsNumericValueElement = \n" + p + "{";
    for (int i = 1; i <= 25; ++i) {
        // True for i = 1, 11 and 21, the first number of each row. It starts a new line, indented
        // one step deeper than the brace.
        if ((i - 1) % 10 == 0)
            rows += "\n" + p + "  ";
        rows += std::to_string(i) + ".5";
        // After 10 and 20 the separator already ends the line, and the next row begins with
        // another line break; together they make the empty line. The last number gets no
        // separator.
        if (i < 25)
            rows += i % 10 == 0 ? ",\n" : ", ";
    }
    rows += "\n" + p + "}";
    EXPECT_EQ(rows, Entry(Str(item.toString(1)), "itsNumericValueElement", 1));
    EXPECT_NE(std::string::npos, rows.find("10.5,\n\n    11.5")) << "an empty line between rows";

    // Present without values: the label, "{" and "}".
    item.setNumericValueElement(nullptr, 3);
    EXPECT_EQ(0u, item.getNumericValueElementLength()) << "no array keeps count 0";
    EXPECT_EQ("itsNumericValueElement = \n{\n}", Entry(Str(item.toString(0)), "itsNumericValueElement"));
    item.setNumericValueElementPresent(0);
    EXPECT_EQ("itsNumericValueElement = <not present>", Entry(Str(item.toString(0)), "itsNumericValueElement"));
}

TEST_F(ContentContainerTest, ArraySettersAdoptReplaceAndIgnore) {
    ContentItemModifierSequenceItem item;
    RecordingHandler parent;
    item.setPSChangeHandler(parent);
    const std::string path = "sequenceItemUpdated ContentItemModifierSequence ContentItemModifierSequenceItem.NumericValueElement";

    // Without an array the one-value setter and getter do nothing.
    item.setNumericValueElement(1.0, 0u);
    EXPECT_EQ(0.0, item.getNumericValueElement(0u));
    EXPECT_EQ(0, item.isNumericValueElementPresent());
    EXPECT_TRUE(parent.heard.empty());

    // The pointer is kept for comparison. The getter returns this same address, which shows that
    // the setter adopts the array instead of copying it.
    double* held = NewArray<double>({1, 2, 3});
    item.setNumericValueElement(held, 3);
    EXPECT_EQ(std::vector<std::string>{path}, parent.heard);
    EXPECT_EQ(held, item.getNumericValueElement());

    // The held array again, with another count: nothing at all.
    item.setNumericValueElementPresent(0);
    item.setNumericValueElement(held, 2);
    EXPECT_EQ(3u, item.getNumericValueElementLength());
    EXPECT_EQ(0, item.isNumericValueElementPresent());
    EXPECT_EQ(1u, parent.heard.size());

    // The one-value setter below the count sets the flag again; at the count it does nothing.
    item.setNumericValueElement(9.0, 3u);
    EXPECT_EQ(1u, parent.heard.size());
    EXPECT_EQ(0.0, item.getNumericValueElement(3u)) << "beyond the count reads 0";
    item.setNumericValueElement(9.0, 2u);
    EXPECT_EQ(9.0, item.getNumericValueElement(2u));
    EXPECT_EQ(1, item.isNumericValueElementPresent());
    EXPECT_EQ(2u, parent.heard.size());

    // A new array releases the old one (AddressSanitizer sees a leak or a double free otherwise).
    item.setNumericValueElement(NewArray<double>({4}), 1);
    EXPECT_EQ((std::vector<double>{4}), Values(item));
    EXPECT_EQ(3u, parent.heard.size());
}

TEST_F(ContentContainerTest, ArraysAreCopiedAndReleasedOnceInEveryOrder) {
    // Builds an item that owns an array of the given numbers. An empty vector leaves the item as
    // constructed, with no array, which is the second kind of item the orders below need.
    auto make = [](std::vector<double> values) {
        auto* item = new ContentItemModifierSequenceItem;
        if (!values.empty())
            item->setNumericValueElement(NewArray<double>(values), static_cast<unsigned>(values.size()));
        return std::unique_ptr<ContentItemModifierSequenceItem>(item);
    };
    auto a = make({1, 2});
    auto b = make({3});
    *b = *a;
    // If both items held one address, each would release it on destruction. The assignment also
    // has to release b's earlier array {3}.
    ASSERT_NE(a->getNumericValueElement(), b->getNumericValueElement()) << "two arrays of their own";
    b->setNumericValueElement(7.0, 0u);
    EXPECT_EQ(1.0, a->getNumericValueElement(0u));
    EXPECT_EQ((std::vector<double>{7, 2}), Values(*b));

    // An allocated array of count 0 (blanks read) copies as no array.
    DICOMDataObject blanks;
    // Two blanks are an even length, so reading allocates an array with count 0; a single blank
    // would be an odd length and give no array.
    PutRaw(blanks, 0x0040, 0xA30A, "  ");
    std::unique_ptr<ContentItemModifierSequenceItem> read(ContentItemModifierSequenceItem::create(blanks));
    ContentItemModifierSequenceItem copy(*read);
    EXPECT_EQ(nullptr, copy.getNumericValueElement());
    EXPECT_EQ(0u, copy.getNumericValueElementLength());
    // The presence flag is copied for itself and not derived from the array, so a present element
    // without numbers stays present in the copy.
    EXPECT_EQ(1, copy.isNumericValueElementPresent());

    // Every order of copy, assignment and destruction over items with and without arrays.
    containers::CopyAssignDestroyInEveryOrder<ContentItemModifierSequenceItem>(
        [&](bool values) { return make(values ? std::vector<double>{1, 2, 3} : std::vector<double>{}); },
        [](const ContentItemModifierSequenceItem& copy, const ContentItemModifierSequenceItem& source) {
            EXPECT_EQ(3u, copy.getNumericValueElementLength());
            EXPECT_NE(copy.getNumericValueElement(), source.getNumericValueElement());
        });

    // The same through a protocol context item's nested modifiers and sequence copies.
    ProtocolContextSequence sequence;
    auto* context = new ProtocolContextSequenceItem;
    context->setNumericValueElement(NewArray<double>({5, 6}), 2);
    auto* modifier = new ContentItemModifierSequenceItem;
    modifier->setNumericValueElement(NewArray<double>({8}), 1);
    // Each level takes over what is added to it: the modifier goes to the context item and the
    // context item to the sequence. The test deletes neither.
    context->getContentItemModifierSequenceElement().addItem(modifier);
    sequence.addItem(context);
    ProtocolContextSequence copied(sequence);
    // Assignment replaces the sequence's items, so `context` and `modifier` must not be used after
    // this line. The 8 read at the end has passed through three copies of the whole nesting.
    sequence = copied;
    ProtocolContextSequence again;
    again = sequence;
    EXPECT_EQ(8.0, again.at(0)->getContentItemModifierSequenceElement().at(0)->getNumericValueElement(0u));
}

TEST_F(ContentContainerTest, ProtocolCodesCarryTheirProtocolContext) {
    // An item data set with (0040,0440) and no items: present, not empty, saved as an empty SQ.
    DICOMDataObject source;
    PutText(source, 0x0008, 0x0100, "P1");
    PutText(source, 0x0008, 0x0105, "DCMR");
    PutText(source, 0x0008, 0x010F, "CID 9");
    PutSequence(source, 0x0040, 0x0440, {});
    // Both kinds of item are read from the same data set, so any difference in what they save or
    // print comes from the classes themselves.
    std::unique_ptr<PerformedProtocolCodeSequenceItem> performed(PerformedProtocolCodeSequenceItem::create(source));
    std::unique_ptr<ScheduledProtocolCodeSequenceItem> scheduled(ScheduledProtocolCodeSequenceItem::create(source));
    EXPECT_EQ(1, performed->isProtocolContextSequenceElementPresent());
    EXPECT_EQ(0u, performed->getProtocolContextSequenceElement().length());
    EXPECT_EQ(0, performed->isEmpty());
    // The item above also has codes, which alone would make it not empty. This one has nothing but
    // the presence flag of an empty sequence, and that must be enough.
    PerformedProtocolCodeSequenceItem onlyContext;
    onlyContext.setProtocolContextSequenceElementPresent(1);
    EXPECT_EQ(0, onlyContext.isEmpty());

    DICOMDataObject a, b;
    performed->save(a);
    scheduled->save(b);
    EXPECT_EQ("", Difference(source, a, true, false));
    EXPECT_EQ("", Difference(a, b, false)) << "Performed and Scheduled items save the same";
    EXPECT_EQ(Str(performed->toString(1)), Str(scheduled->toString(1)));
    // The pointer is followed on the next line, so a missing element has to end the test here.
    ASSERT_NE(nullptr, a.GetVR(0x0040, 0x0440));
    EXPECT_EQ(0u, a.GetVR(0x0040, 0x0440)->GetAsSequenceVR()->Entries());

    // Context Identifier is printed fifth, before Mapping Resource.
    const std::string printed = Str(performed->toString(0));
    EXPECT_NE(std::string::npos, printed.find("itsCodeMeaningElement = <not present>\n"
                                              "itsContextIdentifierElement = \"CID 9\"\n"
                                              "itsMappingResourceElement = \"DCMR\""));
    EXPECT_NE(std::string::npos, printed.find("\nitsProtocolContextSequenceElement = \n{\n}"));

    // Only the names in the reports differ.
    RecordingHandler one, two;
    performed->setPSChangeHandler(one);
    scheduled->setPSChangeHandler(two);
    performed->setCodeMeaningElement("x");
    scheduled->setCodeMeaningElement("x");
    EXPECT_EQ(std::vector<std::string>{"sequenceItemUpdated PerformedProtocolCodeSequence "
                                       "PerformedProtocolCodeSequenceItem.CodeMeaningElement"},
              one.heard);
    EXPECT_EQ(std::vector<std::string>{"sequenceItemUpdated ScheduledProtocolCodeSequence "
                                       "ScheduledProtocolCodeSequenceItem.CodeMeaningElement"},
              two.heard);

    // A present Protocol Context Sequence of empty items saves an empty element; a protocol context
    // item whose modifiers are all empty saves (0040,0441) without items.
    auto* emptyContext = new ProtocolContextSequenceItem;
    emptyContext->getContentItemModifierSequenceElement().addItem(new ContentItemModifierSequenceItem);
    onlyContext.getProtocolContextSequenceElement().addItem(emptyContext);
    DICOMDataObject c;
    onlyContext.save(c);
    const SequenceVR* contexts = c.GetVR(0x0040, 0x0440)->GetAsSequenceVR();
    // The context item is written as one item because its modifier sequence is present, even
    // though that sequence holds nothing worth saving. The empty modifier inside is left out, so
    // the inner element has no items.
    ASSERT_EQ(1u, contexts->Entries());
    const DICOMDataObject* written = contexts->GetSequenceArray()->at(0);
    ASSERT_NE(nullptr, written->GetVR(0x0040, 0x0441));
    EXPECT_EQ(0u, written->GetVR(0x0040, 0x0441)->GetAsSequenceVR()->Entries());
}

TEST_F(ContentContainerTest, NestedProtocolContextOfACopyIsItsOwn) {
    PerformedProtocolCodeSequenceItem source;
    auto* context = new ProtocolContextSequenceItem;
    context->setValueTypeElement("CODE");
    context->setNumericValueElement(NewArray<double>({1.5}), 1);
    auto* modifier = new ContentItemModifierSequenceItem;
    modifier->setTextValueElement("left");
    context->getContentItemModifierSequenceElement().addItem(modifier);
    source.getProtocolContextSequenceElement().addItem(context);
    // The printed text serves as a snapshot of the whole nesting. Printing the source again after
    // the copy is edited reveals a change at any level that is printed.
    const std::string before = Str(source.toString(0));

    PerformedProtocolCodeSequenceItem copy(source);
    EXPECT_EQ(before, Str(copy.toString(0)));
    // Points into the copy. The three edits below touch a text, a number inside the array and an
    // item one level deeper, each of which could still be shared if copying stopped too early.
    ProtocolContextSequenceItem* copied = copy.getProtocolContextSequenceElement().at(0);
    copied->setValueTypeElement("TEXT");
    copied->setNumericValueElement(2.5, 0u);
    copied->getContentItemModifierSequenceElement().at(0)->setTextValueElement("right");
    EXPECT_EQ(before, Str(source.toString(0)));

    // The edit reaches the copy's listeners through its nested items.
    RecordingHandler owner;
    // The handler is attached after the first edits, so just the next one is heard.
    copy.setPSChangeHandler(owner);
    copied->getContentItemModifierSequenceElement().at(0)->setTextValueElement("both");
    ASSERT_EQ(1u, owner.heard.size());
    // The path runs from the outermost item to the changed element. The modifier's own part stands
    // last, and each enclosing level has put its names in front of it.
    EXPECT_EQ("sequenceItemUpdated PerformedProtocolCodeSequence PerformedProtocolCodeSequenceItem."
              "PerformedProtocolCodeSequenceElement.ProtocolContextSequenceElement.ProtocolContextSequenceItem."
              "ProtocolContextSequenceElement.ContentItemModifierSequenceElement.ContentItemModifierSequenceItem."
              "TextValueElement",
              owner.heard[0]);
}

TEST_F(ContentContainerTest, ContributingEquipment) {
    ContributingEquipmentSequenceItem empty;
    const std::string printed = Str(empty.toString(0));
    std::vector<std::string> lines;
    std::istringstream split(printed);
    for (std::string line; std::getline(split, line);)
        lines.push_back(line);
    // An item without values prints one line per attribute, so 14 is the number of attributes. The
    // two indexed lines below also pin their order; a new attribute changes the count and may move
    // them.
    ASSERT_EQ(14u, lines.size());
    EXPECT_EQ("itsPurposeOfReferenceCodeSequenceElement = <not present>", lines[0]);
    EXPECT_EQ("itsSoftwareVersionElement = <not present>", lines[8]);
    for (const std::string& line : lines)
        EXPECT_NE(std::string::npos, line.find(" = <not present>")) << line;
    DICOMDataObject nothing;
    empty.save(nothing);
    // An absent attribute is left out when saving, not written empty, so an untouched item adds
    // nothing to the data set.
    EXPECT_EQ(0u, nothing.Entries());

    DICOMDataObject source;
    // The backslash separates two values of one element. Reading splits them into two entries, and
    // saving joins them again with the same sign.
    PutText(source, 0x0018, 0x1020, "V1.2\\BUILD 7");
    PutSequence(source, 0x0040, 0xA170, {});
    std::unique_ptr<ContributingEquipmentSequenceItem> item(ContributingEquipmentSequenceItem::create(source));
    ASSERT_EQ(2u, item->getSoftwareVersionElement().entries());
    EXPECT_EQ("BUILD 7", Str(item->getSoftwareVersionElement()[1]));
    EXPECT_EQ(0, item->isEmpty());
    DICOMDataObject target;
    item->save(target);
    EXPECT_EQ("V1.2\\BUILD 7", ValueText(target, 0x0018, 0x1020));
    EXPECT_EQ("", Difference(source, target, false, false));
    // Finding the text at position 0 means that the report begins with it. The sequence is present
    // without items, so it prints as an empty pair of braces, indented by one level.
    EXPECT_EQ(0u, Str(item->toString(1)).find("itsPurposeOfReferenceCodeSequenceElement = \n  {\n  }\n"));
    EXPECT_NE(std::string::npos, Str(item->toString(0)).find("itsSoftwareVersionElement = \n{\n"
                                                              "  itsSoftwareVersionElement[0] = \"V1.2\",\n"
                                                              "  itsSoftwareVersionElement[1] = \"BUILD 7\"\n}"));
}

// An Original Attributes item whose Modified Attributes item holds a name, an ID and a nested sequence.
DICOMDataObject* ModifiedItem(TCEndian::EndianType endian) {
    // The caller takes over the returned data set; the tests pass it on to PutSequence. The
    // elements are added out of tag order, so code that prints or saves them shows whether it
    // sorts.
    auto* modified = new DICOMDataObject(endian);
    const MVRFactory<VR> factory(*modified);
    modified->ReplaceVR(factory.GetVR(0x0010, 0x0010, RWCString("OLD^NAME"), ' '));
    modified->ReplaceVR(factory.GetVR(0x0010, 0x0020, RWCString("ID-7"), ' '));
    // The nested data set is created with the same byte order as the one around it, because the
    // factory made for the outer one also builds its elements.
    auto* image = new DICOMDataObject(endian);
    image->ReplaceVR(factory.GetVR(0x0008, 0x1155, RWCString("1.2.3.4"), ' '));
    image->ReplaceVR(factory.GetVR(0x0008, 0x1160, RWCString("1\\2"), ' '));
    SequenceVR* images = factory.GetSequenceVR(0x0008, 0x1140);
    images->AddSequenceItem(image);
    modified->ReplaceVR(images);
    // A binary number makes the byte order visible, which text cannot do. 512 is 0x0200: with its
    // two bytes swapped it would read as 2.
    unsigned short rows = 512;
    modified->ReplaceVR(factory.InternalGetVR(0x0028, 0x0010, rows, nullptr));
    return modified;
}

TEST_F(ContentContainerTest, ModifiedAttributesSurviveARoundTrip) {
    for (TCEndian::EndianType endian : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        SCOPED_TRACE(endian == TCEndian::LittleEndian ? "little-endian" : "big-endian");
        DICOMDataObject source(endian);
        auto* original = new DICOMDataObject(endian);
        const MVRFactory<VR> factory(*original);
        original->ReplaceVR(factory.GetVR(0x0400, 0x0563, RWCString("EDITOR"), ' '));
        // Added empty on purpose: saving an Original Attributes item writes this element even when
        // it has no value, so a source without it would differ from the target.
        original->ReplaceVR(factory.GetVR(0x0400, 0x0564, RWCString(), ' '));
        PutSequence(*original, 0x0400, 0x0550, {ModifiedItem(endian)});
        PutSequence(source, 0x0400, 0x0561, {original});

        OriginalAttributesSequence sequence;
        sequence.readFrom(source, 0x0400, 0x0561);
        ASSERT_EQ(1u, sequence.length());
        const ModifiedAttributesSequence& modified = sequence.at(0)->getModifiedAttributesSequenceElement();
        ASSERT_EQ(1u, modified.length());
        EXPECT_EQ(0, modified.at(0)->isEmpty());
        // The report lists tag and type in tag order, although the name was added before the image
        // sequence. Indent 3 puts six blanks before every line but the first, which the caller is
        // expected to have indented.
        EXPECT_EQ("(0008,1140) SQ\n      (0010,0010) PN\n      (0010,0020) LO\n      (0028,0010) US",
                  Str(modified.at(0)->toString(3)));

        DICOMDataObject target(endian);
        sequence.writeTo(target, MVRFactory<VR>(target), 0x0400, 0x0561);
        EXPECT_EQ("", Difference(source, target, false));
        const DICOMDataObject* item = target.GetVR(0x0400, 0x0561)->GetAsSequenceVR()->GetSequenceArray()->at(0);
        // Starts at 0 so that the 512 checked below must come from the data set. GetUINT16 returns
        // 1 when it has found the value.
        unsigned short rows = 0;
        const DICOMDataObject* back = item->GetVR(0x0400, 0x0550)->GetAsSequenceVR()->GetSequenceArray()->at(0);
        EXPECT_EQ(1, back->GetUINT16(0x0028, 0x0010, rows));
        EXPECT_EQ(512, rows);
    }
}

TEST_F(ContentContainerTest, OriginalAttributesWriteSourceOfPreviousValuesAlways) {
    OriginalAttributesSequenceItem item;
    EXPECT_EQ(1, item.isEmpty());
    item.setModifyingSystemElement("VIEWER");
    DICOMDataObject target;
    // The target already holds two elements that the item lacks, to show the two rules side by
    // side: the date-time survives the save, while the source of previous values is overwritten
    // with an empty element.
    PutText(target, 0x0400, 0x0564, "OLD SOURCE");
    PutText(target, 0x0400, 0x0562, "20240101");
    item.save(target);
    std::vector<const VR*> written = containers::Elements(target);
    // The elements are the old 0562, the new 0563 and the emptied 0564. The count is asserted
    // first because the lines below index the vector.
    ASSERT_EQ(3u, written.size());
    EXPECT_EQ(0x0562, written[0]->GetElement()) << "an absent date-time stays as it was";
    EXPECT_EQ(0x0563, written[1]->GetElement());
    EXPECT_EQ("VIEWER", ValueText(target, 0x0400, 0x0563));
    EXPECT_EQ(0x0564, written[2]->GetElement());
    EXPECT_EQ(0u, written[2]->GetLength()) << "an absent Source of Previous Values replaces the old one, empty";
    EXPECT_EQ(0u, Str(item.toString(0)).find("itsSourceOfPreviousValuesElement = <not present>\n"));

    // Empty Modified Attributes items are left out; an element that is no sequence gives a present,
    // empty sequence.
    DICOMDataObject source;
    // Reading keeps both empty items, so the length is 2 and they can be inspected. They are
    // dropped only on saving, which leaves the sequence element in place with no entries.
    PutSequence(source, 0x0400, 0x0550, {new DICOMDataObject, new DICOMDataObject});
    std::unique_ptr<OriginalAttributesSequenceItem> read(OriginalAttributesSequenceItem::create(source));
    EXPECT_EQ(2u, read->getModifiedAttributesSequenceElement().length());
    EXPECT_EQ(1, read->getModifiedAttributesSequenceElement().at(1)->isEmpty());
    EXPECT_NE(std::string::npos, Str(read->toString(0)).find("  Item 1:\n  {\n    \n  }\n}"));
    DICOMDataObject saved;
    read->save(saved);
    EXPECT_EQ(0u, saved.GetVR(0x0400, 0x0550)->GetAsSequenceVR()->Entries());
    DICOMDataObject text;
    // Puts text under a tag that should hold a sequence. The item must not try to read it as one,
    // yet it still remembers that the element was there.
    PutText(text, 0x0400, 0x0550, "XY");
    std::unique_ptr<OriginalAttributesSequenceItem> wrong(OriginalAttributesSequenceItem::create(text));
    EXPECT_EQ(1, wrong->isModifiedAttributesSequenceElementPresent());
    EXPECT_EQ(0, wrong->isEmpty());
}

TEST_F(ContentContainerTest, ModifiedAttributesItemsCopyAssignAndDestroyCleanly) {
    DICOMDataObject holder;
    PutSequence(holder, 0x0400, 0x0550, {ModifiedItem(TCEndian::LittleEndian), new DICOMDataObject});
    ModifiedAttributesSequence sequence;
    sequence.readFrom(holder, 0x0400, 0x0550);
    ASSERT_EQ(2u, sequence.length());
    // Both pointers refer to items owned by the sequence. They are valid until the sequence is
    // assigned to below, and are not used after that.
    ModifiedAttributesSequenceItem* full = sequence.at(0);
    ModifiedAttributesSequenceItem* empty = sequence.at(1);
    // An item read from an empty data set holds no attributes object at all, so copying, printing
    // and assigning have to cope with null. It prints nothing, whatever the indent.
    EXPECT_EQ(nullptr, empty->getAttributes());
    EXPECT_EQ("", Str(empty->toString(5)));

    ModifiedAttributesSequenceItem copy(*full);
    ASSERT_NE(nullptr, copy.getAttributes());
    EXPECT_NE(full->getAttributes(), copy.getAttributes());
    EXPECT_EQ(full->toString(0), copy.toString(0));
    *empty = *full;
    // The assignments cover both directions: attributes into an item that had none, then none into
    // an item that had some, which has to release them.
    EXPECT_EQ(0, empty->isEmpty());
    *full = ModifiedAttributesSequenceItem();
    EXPECT_EQ(1, full->isEmpty());
    // The reference hides from the compiler that the next line assigns the item to itself. Such an
    // assignment must not release the attributes before copying them; the saved name below shows
    // that they are still there.
    const ModifiedAttributesSequenceItem& same = copy;
    copy = same;
    ModifiedAttributesSequence copied(sequence);
    sequence = copied;
    DICOMDataObject target;
    // By now the item it was copied from has been emptied, so the values saved here can come only
    // from the copy's own attributes.
    copy.save(target);
    EXPECT_EQ("OLD^NAME", ValueText(target, 0x0010, 0x0010));
    // The four are the image sequence, the name, the ID and the rows; the elements inside the
    // nested item do not count.
    EXPECT_EQ(4u, target.Entries());
}

TEST_F(ContentContainerTest, LargeNumericValues) {
    // 100 000 values of about ten characters each.
    const unsigned count = 100000;
    std::string text;
    // The longest entry is "99999.25" with its backslash, nine characters, so the string does not
    // have to grow while it is filled.
    text.reserve(count * 11);
    for (unsigned i = 0; i < count; ++i) {
        if (i)
            text += '\\';
        // A quarter has an exact binary form, so the last value can be compared exactly and the
        // saved text must match the input character for character.
        text += std::to_string(i) + ".25";
    }
    // An odd length would be read as no values at all. The text comes to 888889 characters here,
    // so the blank is needed.
    if (text.size() % 2)
        text += ' ';
    DICOMDataObject source;
    PutRaw(source, 0x0040, 0xA30A, text);
    std::unique_ptr<ContentItemModifierSequenceItem> item(ContentItemModifierSequenceItem::create(source));
    ASSERT_EQ(count, item->getNumericValueElementLength());
    EXPECT_EQ(99999.25, item->getNumericValueElement(count - 1));
    DICOMDataObject target;
    item->save(target);
    EXPECT_EQ(text, ValueText(target, 0x0040, 0xA30A));

    // A megabyte of digits without a backslash is read within the element's own bytes: a number
    // too large for a double is no value; with a decimal point in front it is one.
    std::string digits(1 << 20, '7');
    DICOMDataObject huge;
    PutRaw(huge, 0x0040, 0xA30A, digits);
    std::unique_ptr<ContentItemModifierSequenceItem> tooLarge(ContentItemModifierSequenceItem::create(huge));
    EXPECT_EQ(0, tooLarge->isNumericValueElementPresent());
    // Replacing the first digit keeps the length even. The text is now .777 and so on, which is
    // 7/9 to the precision of a double, however many digits follow.
    digits[0] = '.';
    PutRaw(huge, 0x0040, 0xA30A, digits);
    std::unique_ptr<ContentItemModifierSequenceItem> fraction(ContentItemModifierSequenceItem::create(huge));
    ASSERT_EQ(1u, fraction->getNumericValueElementLength());
    EXPECT_NEAR(7.0 / 9, fraction->getNumericValueElement(0u), 1e-15);
}

}  // namespace
