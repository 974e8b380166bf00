// The launcher's archive extracted whole into a folder: nothing is written when what the entries declare
// does not fit into the folder's free space (QN_FREE_SPACE stands in for it).

#include "launchers/discstart/CDSZip.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellCommand.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class CDSZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        itsRoot = test_support::ProcessScratch("cdszip") / "archives";
        fs::create_directories(itsRoot);
        // Two archives of 15 bytes' worth of files; in the second a last entry claims 1 GiB and holds 10.
        std::ofstream(itsRoot / "make.py") << R"(import zipfile, struct
for name, lying in (('viewer.zip', False), ('bomb.zip', True)):
    z = zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED)
    z.writestr('bin/Vmhost', '#!/bin/sh\n')
    z.writestr('jars/batik.jar', 'batik')
    if lying:
        z.writestr('big.dat', 'x' * 10)
    z.close()
    if lying:
        b = bytearray(open(name, 'rb').read())
        local = b.rfind(b'PK\x03\x04')
        central = b.rfind(b'PK\x01\x02')
        struct.pack_into('<I', b, local + 22, 1 << 30)
        struct.pack_into('<I', b, central + 24, 1 << 30)
        open(name, 'wb').write(bytes(b))
)";
        ASSERT_EQ(
            test_support::RunCommand("cd '" + itsRoot.string() + "' && /usr/bin/python3 make.py").status, 0);
    }
    void TearDown() override { unsetenv("QN_FREE_SPACE"); }

    fs::path itsRoot;
};

TEST_F(CDSZipTest, NothingIsWrittenWhenTheDeclaredSizesDoNotFit) {
    struct Case {
        const char* archive;
        std::string free; // below the scratch folder
        std::uint32_t code;
    };
    const Case cases[] = {
        {"viewer.zip", "15", ZipResult::kOk},
        {"viewer.zip", "14", ZipResult::kWriteFailed},
        {"viewer.zip", "a lot", ZipResult::kWriteFailed}, // free space that cannot be told
        {"bomb.zip", std::to_string((1u << 30) + 14), ZipResult::kWriteFailed},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " with " + c.free + " bytes free");
        ASSERT_EQ(setenv("QN_FREE_SPACE", (itsRoot.string() + "=" + c.free).c_str(), 1), 0);
        const fs::path folder = itsRoot / ("viewer" + std::to_string(++run)) / "Quorin";
        CDSZip zip;
        ASSERT_EQ(zip.open((itsRoot / c.archive).string()), ZipResult::kOk);
        EXPECT_EQ(zip.extractAll(folder.string() + "/"), c.code);
        EXPECT_EQ(zip.close(), ZipResult::kOk);
        if (c.code == ZipResult::kOk) {
            std::ifstream launcher(folder / "bin/Vmhost");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(launcher), {}), "#!/bin/sh\n");
            EXPECT_TRUE(fs::is_regular_file(folder / "jars/batik.jar"));
        } else {
            EXPECT_FALSE(fs::exists(folder)); // not even the folder was made
        }
    }
}

} // namespace
