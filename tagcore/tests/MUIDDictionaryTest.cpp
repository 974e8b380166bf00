/*
 * Parses single lines of the UID dictionary format, loads whole files and texts, and looks entries
 * up by UID and by mnemonic. Two helpers turn exceptions into text: one for a single line, one for
 * a whole load, where the message also tells the line. An entry has to be new under both of its
 * keys, and the tests check that a refused one is reachable by neither. A new load discards what
 * the dictionary held.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/foundation/InvalidEntryDescriptionException.h"

namespace {

const char* const kShipped = QN_SOURCE_DIR "/data/uiddict.txt";

// Success gives a text in brackets that cannot be mistaken for a message.
std::string ParseError(const std::string& line) {
    try {
        // The braces matter: with parentheses this would declare a function taking a parameter
        // named line, and nothing would be parsed.
        MUIDDictionaryEntry entry{RWCString(line)};
    } catch (const InvalidEntryDescriptionException& e) {
        return e.why();
    }
    return "(accepted)";
}

std::string LoadError(MUIDDictionary& dictionary, const std::string& text) {
    std::istringstream in(text);
    try {
        dictionary.Load(in);
    } catch (const InvalidEntryDescriptionException& e) {
        return e.why();
    }
    return "(loaded)";
}

// Counts the entries of the file independently and then samples both lookups.
TEST(MUIDDictionary, ShippedFileLoads) {
    MUIDDictionary dictionary;
    ASSERT_EQ(dictionary.Load(RWCString(kShipped)), BOOLEAN_TRUE);

    std::ifstream in(kShipped);
    std::string line;
    unsigned entries = 0;
    // Lines that are empty or start with two slashes are not entries. This simple count relies on
    // the shipped file having no indented comments and no lines of blanks.
    while (std::getline(in, line))
        if (!line.empty() && line.compare(0, 2, "//") != 0)
            ++entries;
    EXPECT_EQ(dictionary.Entries(), entries);
    EXPECT_GT(entries, 400u);

    // The basic type tells only how the data elements are encoded. The compressed syntaxes in the
    // last three rows therefore map to the same value as plain explicit little-endian.
    const struct {
        const char* uid;
        TransferSyntaxType::BasicTransferSyntaxType basic;
    } syntaxes[] = {{"1.2.840.10008.1.2", TransferSyntaxType::TSLEI},
                    {"1.2.840.10008.1.2.1", TransferSyntaxType::TSLEE},
                    {"1.2.840.10008.1.2.2", TransferSyntaxType::TSBEE},
                    {"1.2.840.10008.1.2.4.50", TransferSyntaxType::TSLEE},
                    {"1.2.840.10008.1.2.4.90", TransferSyntaxType::TSLEE},
                    {"1.2.840.10008.1.2.5", TransferSyntaxType::TSLEE}};
    for (const auto& s : syntaxes) {
        const MUIDDictionaryEntry* entry = dictionary.FindUID(s.uid);
        ASSERT_NE(entry, nullptr) << s.uid;
        EXPECT_EQ(entry->GetType(), MUIDDictionaryEntry::TransferSyntax);
        EXPECT_EQ(entry->GetBasicTransferSyntaxType(), s.basic) << s.uid;
    }
    const MUIDDictionaryEntry* verification = dictionary.FindMnemonic("Verification");
    ASSERT_NE(verification, nullptr);
    EXPECT_EQ(verification->GetUID(), "1.2.840.10008.1.1");
    EXPECT_EQ(verification->GetType(), MUIDDictionaryEntry::SOPClass);
    // Only transfer syntaxes have a basic type; a SOP class reports TSUnknown.
    EXPECT_EQ(verification->GetBasicTransferSyntaxType(), TransferSyntaxType::TSUnknown);
    EXPECT_EQ(verification->GetDescription(), "Verification SOP Class");
    EXPECT_EQ(dictionary.FindMnemonic("verification"), nullptr);
    // The key is compared exactly as given: neither case nor a trailing blank is forgiven.
    EXPECT_EQ(dictionary.FindUID("1.2.840.10008.1.1 "), nullptr);
}

TEST(MUIDDictionary, CarriageReturnsOfAFileAreDropped) {
    std::string path = std::string(QN_BINARY_DIR) + "/uiddict_crlf.txt";
    {
        // Binary mode writes the carriage returns unchanged. The enclosing block closes the file
        // before it is loaded.
        std::ofstream out(path, std::ios::binary);
        out << "// comment\r\nTS,1.2.840.10008.1.2,ImplicitVRLittleEndian,\"Implicit\",TSLEI\r\n"
               "SC,1.2.3,Thing,A thing, with commas\r\n";
    }
    MUIDDictionary dictionary;
    ASSERT_EQ(dictionary.Load(RWCString(path)), BOOLEAN_TRUE);
    ASSERT_NE(dictionary.FindUID("1.2.840.10008.1.2"), nullptr);
    // The description is the last field here, so a carriage return that was kept would appear at
    // its end.
    EXPECT_EQ(dictionary.FindUID("1.2.3")->GetDescription(), "A thing, with commas");
    std::remove(path.c_str());
}

TEST(MUIDDictionary, EntryLines) {
    // In a line without a fifth field the description runs to the end, so its commas need no
    // quotes.
    MUIDDictionaryEntry sc(RWCString("SC,1.2.3,Thing,Some description, with, commas"));
    EXPECT_EQ(sc.GetType(), MUIDDictionaryEntry::SOPClass);
    EXPECT_EQ(sc.GetUID(), "1.2.3");
    EXPECT_EQ(sc.GetMnemonic(), "Thing");
    EXPECT_EQ(sc.GetDescription(), "Some description, with, commas");

    // A transfer syntax line has the basic type as fifth field, so a description with a comma must
    // be quoted. Blanks and tabs around fields are dropped, and the comma at the end is tolerated.
    MUIDDictionaryEntry ts(RWCString("  TS , 1.2.840.10008.1.2.1 ,\tExplicit,\"Explicit, little\" ,TSLEE,"));
    EXPECT_EQ(ts.GetBasicTransferSyntaxType(), TransferSyntaxType::TSLEE);
    EXPECT_EQ(ts.GetUID(), "1.2.840.10008.1.2.1");
    EXPECT_EQ(ts.GetMnemonic(), "Explicit");
    EXPECT_EQ(ts.GetDescription(), "Explicit, little");

    // A line of the wrong shape is reported as it stands; a quoted empty item or an unknown syntax
    // type adds its reason. In the last row the unquoted description ends at its first comma, so
    // the remaining "comma,TSLEE" is taken for the syntax type.
    const struct {
        const char* line;
        const char* message;
    } bad[] = {
        {"TS,1.2,Mnemonic,Description", "TS,1.2,Mnemonic,Description"},
        {"SC,1.2,Mnemonic", "SC,1.2,Mnemonic"},
        {"XX,1.2,Mnemonic,Description", "XX,1.2,Mnemonic,Description"},
        {"sc,1.2,Mnemonic,Description", "sc,1.2,Mnemonic,Description"},
        {"SC,,Mnemonic,Description", "SC,,Mnemonic,Description"},
        {"SC,\"1.2,Mnemonic,Description", "SC,\"1.2,Mnemonic,Description"},
        {"SC,1.2,\"\",Description", "SC,1.2,\"\",Description: Empty item"},
        {"SC,1.2,Mnemonic,\"\"", "SC,1.2,Mnemonic,\"\": Empty item"},
        {"TS,1.2,Mnemonic,Description,TSXYZ", "TS,1.2,Mnemonic,Description,TSXYZ: Unknown transfer syntax type (TSXYZ)"},
        {"TS,1.2,Mnemonic,With, comma,TSLEE", "TS,1.2,Mnemonic,With, comma,TSLEE: Unknown transfer syntax type (comma,TSLEE)"},
    };
    for (const auto& b : bad)
        EXPECT_EQ(ParseError(b.line), b.message) << b.line;

    EXPECT_EQ(MUIDDictionaryEntry::StringToUIDType("U2"), MUIDDictionaryEntry::UserDefined2);
    EXPECT_EQ(MUIDDictionaryEntry::UIDTypeToString(MUIDDictionaryEntry::MetaSOPClass), "MC");
    // A number outside the enumeration gives an empty string and does not throw.
    EXPECT_EQ(MUIDDictionaryEntry::UIDTypeToString(static_cast<MUIDDictionaryEntry::UIDType>(8)), "");
    EXPECT_EQ(MUIDDictionaryEntry::UIDTypeOK(MUIDDictionaryEntry::Invalid), 0);
}

TEST(MUIDDictionary, LoadErrorsNameTheLineAndKeepEarlierEntries) {
    const std::string head =
        "// header comment\n"
        "\n"
        "SC,1.2.1,First,First entry\n";
    // One dictionary serves all the loads here. As a load starts from nothing, the entry in head
    // does not collide with the one left from the load before.
    MUIDDictionary dictionary;
    // The message repeats the line with its leading blanks.
    EXPECT_EQ(LoadError(dictionary, head + "  SC,1.2.2,Second\n"),
              "Invalid UID dictionary entry description at line 4:   SC,1.2.2,Second");
    EXPECT_NE(dictionary.FindUID("1.2.1"), nullptr);

    EXPECT_EQ(LoadError(dictionary, head + "SC,1.2.9,First,Again\nSC,1.2.10,Later,x\n"),
              "Invalid UID dictionary entry (duplicate Mnemonic) at line 4: SC,1.2.9,First,Again");
    // Only the entry from head is left: the duplicate was refused and the good line after it was
    // never read.
    EXPECT_EQ(dictionary.Entries(), 1u);
    // The UID 1.2.9 was new and only the mnemonic was taken, so this shows that no half of a
    // refused entry stays behind.
    EXPECT_EQ(dictionary.FindUID("1.2.9"), nullptr);
    EXPECT_EQ(dictionary.FindMnemonic("First")->GetUID(), "1.2.1");

    // The mirror case: a new mnemonic with a known UID. Another UID type does not make the entry
    // distinct.
    EXPECT_EQ(LoadError(dictionary, head + "MC,1.2.1,Other,Same UID\n"),
              "Invalid UID dictionary entry (duplicate UID) at line 4: MC,1.2.1,Other,Same UID");
    EXPECT_EQ(dictionary.FindMnemonic("Other"), nullptr);
    EXPECT_EQ(dictionary.FindUID("1.2.1")->GetMnemonic(), "First");

    // Loading again replaces the contents.
    std::istringstream in("AC,1.2.840.10008.3.1.1.1,DICOMApplicationContext,Application Context");
    // The text has no line feed at its end, and its last line still counts.
    EXPECT_EQ(dictionary.Load(in), BOOLEAN_TRUE);
    EXPECT_EQ(dictionary.Entries(), 1u);
    EXPECT_EQ(dictionary.FindUID("1.2.1"), nullptr);
}

TEST(MUIDDictionary, AddRefusesDuplicatesAndMissingFilesGiveFalse) {
    MUIDDictionary dictionary;
    // The cast selects the pointer form of Add. A null pointer is ignored, as the count of one at
    // the end confirms.
    dictionary.Add(static_cast<MUIDDictionaryEntry*>(nullptr));
    // The temporary dies with this statement, so the dictionary stores a copy.
    dictionary.Add(MUIDDictionaryEntry(MUIDDictionaryEntry::SOPClass, TransferSyntaxType::TSUnknown, "1.2", "A", "a"));
    try {
        // A duplicate mnemonic throws here just as it does in a load, but the message names no
        // line because there is no text behind it.
        dictionary.Add(new MUIDDictionaryEntry(MUIDDictionaryEntry::SOPClass, TransferSyntaxType::TSUnknown, "1.3",
                                               "A", "b"));
        FAIL();
    } catch (const InvalidEntryDescriptionException& e) {
        EXPECT_STREQ(e.why(), "Invalid UID dictionary entry (duplicate Mnemonic)");
    }
    EXPECT_EQ(dictionary.FindUID("1.3"), nullptr);
    EXPECT_EQ(dictionary.Entries(), 1u);

    EXPECT_EQ(dictionary.Load(RWCString("")), BOOLEAN_FALSE);
    EXPECT_EQ(dictionary.Load(RWCString("/nonexistent/uiddict.txt")), BOOLEAN_FALSE);
    // A directory exists but cannot be read as a file, which must count as a failed load and not
    // as an empty dictionary.
    EXPECT_EQ(dictionary.Load(RWCString(QN_SOURCE_DIR "/data")), BOOLEAN_FALSE);
}

} // namespace
