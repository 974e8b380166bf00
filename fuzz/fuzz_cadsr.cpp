// The Mammography CAD SR XML dump of a fuzzed file: the input is written as a file, recognised and dumped by
// the exporter as the viewer asks for it, and the dump read back; the same bytes loaded as a Part 10 object
// are dumped through the object's walk and its text form. Every dump must be well-formed XML as far as it
// goes: markup, names, attributes and references valid, elements closed in order, only ASCII; a dump the
// exporter reports complete must also end with its root element closed.
//
// The files live in a folder of their own under /dev/shm (the temporary folder when there is none),
// removed when the process ends.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cadtrans/src/Cadtrans.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "tagcore/datamodel/DICOMDataObject.h"

namespace {

std::string gFolder;

void RemoveFolder() {
    for (const char* name : {"/in.dcm", "/in.dcm.xml", "/object", "/object.xml"})
        unlink((gFolder + name).c_str());
    rmdir(gFolder.c_str());
}

// Reading a file makes no guess at a length: beside eight times the input, only what the XML texts and the
// loaded object need (well under 1 MiB over the grown corpus).
void InitializeCadsr() {
    fuzz::Init();
    fuzz::SetAllocationAllowance(2ll << 20);
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    pattern += "/qn-fuzz-cadsr-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    gFolder = pattern;
    std::atexit(RemoveFolder);
}

[[noreturn]] void Malformed(const char* dump, const char* what, size_t at, const std::string& text) {
    std::fprintf(stderr, "==CADSR== the %s dump is not well-formed XML at byte %zu: %s\n%.*s\n", dump, at, what,
                 static_cast<int>(std::min<size_t>(text.size() - std::min(at, text.size()), 200)),
                 text.c_str() + std::min(at, text.size()));
    std::abort();
}

bool NameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool NameChar(unsigned char c) {
    return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Checks the text as an XML document that may stop anywhere (complete: it must not). The dumps hold
// elements, attributes, character data and references, no declaration, comment or processing instruction.
class XmlChecker {
public:
    XmlChecker(const char* dump, const std::string& text) : itsDump(dump), itsText(text) {}

    void check(bool complete) {
        while (itsAt < itsText.size()) {
            const unsigned char c = itsText[itsAt];
            if (c == '<') {
                markup();
            } else if (c == '&') {
                reference(false);
            } else {
                character(c);
                if (itsRootClosed || itsOpen.empty()) {
                    if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                        fail("text outside the root element");
                }
                ++itsAt;
            }
        }
        if (complete && (!itsRootClosed || !itsOpen.empty()))
            fail("a complete dump ends with open elements");
    }

private:
    [[noreturn]] void fail(const char* what) { Malformed(itsDump, what, itsAt, itsText); }
    bool atEnd() const { return itsAt >= itsText.size(); }

    void character(unsigned char c) {
        if (c >= 0x80)
            fail("a byte that is not ASCII");
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            fail("a control byte");
        if (c == '>' && itsAt >= 2 && itsText.compare(itsAt - 2, 3, "]]>") == 0)
            fail("]]> in character data");
    }

    // A name; false when the text stops inside it.
    bool name(std::string& out) {
        const size_t start = itsAt;
        if (atEnd())
            return false;
        if (!NameStart(static_cast<unsigned char>(itsText[itsAt])))
            fail("a name starts with a character names cannot start with");
        while (!atEnd() && NameChar(static_cast<unsigned char>(itsText[itsAt])))
            ++itsAt;
        out.assign(itsText, start, itsAt - start);
        return !atEnd();
    }

    bool blanks() {
        while (!atEnd() && (itsText[itsAt] == ' ' || itsText[itsAt] == '\t' || itsText[itsAt] == '\r' ||
                            itsText[itsAt] == '\n'))
            ++itsAt;
        return !atEnd();
    }

    void markup() {
        ++itsAt;
        if (atEnd())
            return;
        const bool closing = itsText[itsAt] == '/';
        if (closing)
            ++itsAt;
        else if (itsText[itsAt] == '!' || itsText[itsAt] == '?')
            fail("a declaration, comment or processing instruction");
        if (itsRootClosed)
            fail("a second root element");
        std::string tag;
        if (!name(tag))
            return;
        if (closing) {
            if (!blanks())
                return;
            if (itsText[itsAt] != '>')
                fail("an end tag holds more than its name");
            if (itsOpen.empty() || itsOpen.back() != tag)
                fail("an end tag that closes no open element of its name");
            itsOpen.pop_back();
            itsRootClosed = itsOpen.empty();
            ++itsAt;
            return;
        }
        std::set<std::string> attributes;
        for (;;) {
            const size_t before = itsAt;
            if (!blanks())
                return;
            if (itsText[itsAt] == '>') {
                ++itsAt;
                itsOpen.push_back(tag);
                return;
            }
            if (itsText[itsAt] == '/') {
                ++itsAt;
                if (atEnd())
                    return;
                if (itsText[itsAt] != '>')
                    fail("/ without > in a start tag");
                ++itsAt;
                itsRootClosed = itsOpen.empty();
                return;
            }
            if (itsAt == before)
                fail("attributes not separated by white space");
            std::string attribute;
            if (!name(attribute))
                return;
            if (!attributes.insert(attribute).second)
                fail("an attribute given twice");
            if (!blanks())
                return;
            if (itsText[itsAt] != '=')
                fail("an attribute without =");
            ++itsAt;
            if (!blanks())
                return;
            const char quote = itsText[itsAt];
            if (quote != '"' && quote != '\'')
                fail("an attribute value without quotes");
            ++itsAt;
            while (!atEnd() && itsText[itsAt] != quote) {
                const unsigned char c = itsText[itsAt];
                if (c == '<')
                    fail("< in an attribute value");
                if (c == '&') {
                    reference(true);
                    continue;
                }
                character(c);
                ++itsAt;
            }
            if (atEnd())
                return;
            ++itsAt;
        }
    }

    void reference(bool inAttribute) {
        if (itsOpen.empty() && !inAttribute)
            fail("a reference outside the root element");
        const size_t end = itsText.find(';', itsAt);
        if (end == std::string::npos) {
            // The text may stop inside a reference, never continue it with anything but its characters.
            for (size_t i = itsAt + 1; i < itsText.size(); ++i)
                if (!NameChar(static_cast<unsigned char>(itsText[i])) && itsText[i] != '#')
                    fail("a reference without ;");
            itsAt = itsText.size();
            return;
        }
        const std::string body = itsText.substr(itsAt + 1, end - itsAt - 1);
        if (body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos") {
        } else if (body.size() > 1 && body[0] == '#') {
            const bool hex = body[1] == 'x';
            const std::string digits = body.substr(hex ? 2 : 1);
            if (digits.empty() || digits.size() > 8 ||
                digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
                fail("a malformed character reference");
            const unsigned long code = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
            const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                                 (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
            if (!allowed)
                fail("a reference to a character XML cannot hold");
        } else {
            fail("a reference to an entity XML does not define");
        }
        itsAt = end + 1;
    }

    const char* itsDump;
    const std::string& itsText;
    size_t itsAt = 0;
    std::vector<std::string> itsOpen;
    bool itsRootClosed = false;
};

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void RunCadsr(const uint8_t* data, size_t size) {
    const std::string input = gFolder + "/in.dcm";
    const std::string output = input + ".xml";
    unlink(output.c_str());
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Cadtrans exporter;
    const bool complete = exporter.WriteFileAsXML(RWCString(input.c_str()));
    std::string text;
    if (ReadFile(output, text))
        XmlChecker("file", text).check(complete);
    else if (complete)
        Malformed("file", "reported written, but there is no dump", 0, text);

    DICOMDataObject object;
    if (!fuzz::LoadPart10(data, size, object))
        return;
    const std::string objectPath = gFolder + "/object";
    unlink((objectPath + ".xml").c_str());
    const bool written = exporter.WriteObjectAsXML(object, RWCString(objectPath.c_str()));
    if (ReadFile(objectPath + ".xml", text))
        XmlChecker("object", text).check(written);
    std::string items = "<data-set>";
    Cadtrans::AppendDataSet(object, items);
    items += "</data-set>";
    XmlChecker("data set", items).check(true);
}

} // namespace

QN_FUZZ_ENTRY(cadsr, InitializeCadsr, RunCadsr)
