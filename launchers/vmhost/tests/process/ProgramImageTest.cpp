// The launcher program as built: hardened as the toolchain allows, and without a run path (it may be
// started from a folder where anyone can put libraries, and it needs none of the project's).
#include "launchers/vmhost/tests/process/VmhostHarness.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using vmhost_test::Harness;

// Copies a T out of the raw bytes at offset, or returns false and leaves value untouched when it
// does not fit. The offset is checked first so that the subtraction cannot wrap, and offset +
// sizeof(T), which could overflow, is never formed.
template <typename T>
bool readAt(const std::string& image, std::size_t offset, T& value) {
    if (offset > image.size() || image.size() - offset < sizeof(T)) {
        return false;
    }
    // Copied rather than cast, because the bytes at this offset need not be aligned for T.
    std::memcpy(&value, image.data() + offset, sizeof(T));
    return true;
}

struct Image {
    bool positionIndependent = false;
    bool hasInterpreter = false;
    bool readOnlyRelocations = false;
    bool bindNow = false;
    bool runPath = false;
    std::set<std::string> dynamicSymbols;
};

Image inspect(const std::string& image) {
    Image out;
    Elf64_Ehdr header{};
    if (!readAt(image, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64) {
        // ASSERT macros need a function returning void, so the failure is recorded here and an
        // empty result goes back.
        ADD_FAILURE() << "not a 64-bit ELF image";
        return out;
    }
    // Shared libraries are ET_DYN too, which is why the test accepts this only together with an
    // interpreter segment.
    out.positionIndependent = header.e_type == ET_DYN;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (!readAt(image, header.e_phoff + i * sizeof(Elf64_Phdr), segment)) {
            break;
        }
        if (segment.p_type == PT_INTERP) {
            out.hasInterpreter = true;
        } else if (segment.p_type == PT_GNU_RELRO) {
            out.readOnlyRelocations = true;
        } else if (segment.p_type == PT_DYNAMIC) {
            // Only entries that fit whole in the segment are read; DT_NULL ends the table early,
            // and the break leaves just this inner loop.
            for (std::size_t at = segment.p_offset; at + sizeof(Elf64_Dyn) <= segment.p_offset + segment.p_filesz;
                 at += sizeof(Elf64_Dyn)) {
                Elf64_Dyn entry{};
                if (!readAt(image, at, entry) || entry.d_tag == DT_NULL) {
                    break;
                }
                if (entry.d_tag == DT_RPATH || entry.d_tag == DT_RUNPATH) {
                    out.runPath = true;
                } else if (entry.d_tag == DT_BIND_NOW || (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_BIND_NOW)) ||
                           (entry.d_tag == DT_FLAGS_1 && (entry.d_un.d_val & DF_1_NOW))) {
                    // Immediate binding can be recorded as a tag of its own or as a bit in either
                    // flags entry; one of them is enough.
                    out.bindNow = true;
                }
            }
        }
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        // A header that cannot be read stays zeroed, which is type SHT_NULL, so the loop below
        // skips it.
        readAt(image, header.e_shoff + i * sizeof(Elf64_Shdr), sections[i]);
    }
    for (const auto& section : sections) {
        if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size()) {
            continue;
        }
        // For a symbol table, sh_link is the index of the section holding its names.
        const Elf64_Shdr& names = sections[section.sh_link];
        for (std::size_t at = section.sh_offset; at + sizeof(Elf64_Sym) <= section.sh_offset + section.sh_size;
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol{};
            if (!readAt(image, at, symbol) || symbol.st_name >= names.sh_size) {
                continue;
            }
            const char* name = image.data() + names.sh_offset + symbol.st_name;
            // The length is capped at what remains of the name table: with sh_size 100 and st_name
            // 90, at most 10 bytes are taken.
            out.dynamicSymbols.insert(std::string(name, strnlen(name, names.sh_size - symbol.st_name)));
        }
    }
    return out;
}

TEST(ProgramImage, IsHardenedAndHasNoRunPath) {
    const Image image = inspect(Harness::readFile(vmhost_test::launcherProgram()));
    EXPECT_TRUE(image.positionIndependent && image.hasInterpreter) << "not a position-independent executable";
    EXPECT_TRUE(image.readOnlyRelocations) << "no read-only relocation segment";
    EXPECT_TRUE(image.bindNow) << "relocations not bound at start";
    EXPECT_FALSE(image.runPath) << "carries a run path";
    // Code built with the stack protector calls this function from the C library, so its name
    // appears among the dynamic symbols.
    EXPECT_EQ(image.dynamicSymbols.count("__stack_chk_fail"), 1u) << "no stack protector";

    // The reader does see a run path where there is one: this test program carries the project's.
    EXPECT_TRUE(inspect(Harness::readFile("/proc/self/exe")).runPath);
}

}  // namespace
