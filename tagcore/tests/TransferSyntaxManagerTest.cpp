/*
 * Checks the registry that maps a transfer syntax UID to its type object, and what those types
 * answer about their encoding. The shared default registry is only read here; tests that add,
 * remove or copy entries build registries of their own. A type found by UID also serves as a
 * factory for the readers and writers of its syntax. Registered types belong to the registry, so
 * the tests never delete them, while readers, writers and copies made by a type belong to the
 * caller.
 */
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tagcore/encoding/BigEndianExplicitTransferSyntaxType.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianExplicitTransferSyntaxType.h"
#include "tagcore/encoding/LittleEndianImplicitTransferSyntaxType.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/io/NullOutputStream.h"

namespace {

TEST(TransferSyntaxManager, UncompressedSyntaxesAnswerTheirEncoding) {
    struct Case {
        const char* uid;
        int isExplicit;
        TCEndian::EndianType endian;
        TransferSyntaxType::BasicTransferSyntaxType basic;
    } cases[] = {{"1.2.840.10008.1.2", 0, TCEndian::LittleEndian, TransferSyntaxType::TSLEI},
                 {"1.2.840.10008.1.2.1", 1, TCEndian::LittleEndian, TransferSyntaxType::TSLEE},
                 {"1.2.840.10008.1.2.2", 1, TCEndian::BigEndian, TransferSyntaxType::TSBEE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uid);
        const TransferSyntaxType* type = TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(c.uid);
        // Ends the test at once, because the checks that follow go through the pointer.
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->GetUID(), c.uid);
        EXPECT_EQ(type->IsExplicit(), c.isExplicit);
        EXPECT_EQ(type->GetEndian(), c.endian);
        EXPECT_EQ(type->IsLittleEndian(), c.endian == TCEndian::LittleEndian ? 1 : 0);
        EXPECT_EQ(type->GetBasicTransferSyntaxType(), c.basic);
        EXPECT_EQ(type->IsEncapsulated(), 0);
        EXPECT_EQ(type->IsCompressed(), 0);
        EXPECT_EQ(type->IsLosslessCompressed(), 0);
        EXPECT_TRUE(type->GetLossyImageCompressionMethod().isNull());
        // Asked by UID alone, without the type object, and must agree with IsEncapsulated and
        // IsCompressed above.
        EXPECT_EQ(TransferSyntaxType::IsUncompressed(c.uid), 1);
        // Readers and writers report the type of their own class, equal to the registered one.
        MemoryInputStream in(nullptr, 0);
        // The stream is empty, so creating a reader must not depend on any bytes being there. The
        // stream is declared first and is therefore destroyed after the reader that was made on
        // it.
        std::unique_ptr<InputTransferSyntax> reader(type->CreateInputTransferSyntax(in));
        EXPECT_TRUE(reader->GetTransferSyntaxType() == *type);
        NullOutputStream out;
        std::unique_ptr<OutputTransferSyntax> writer(type->CreateOutputTransferSyntax(out));
        EXPECT_EQ(writer->GetTransferSyntaxType().GetUID(), c.uid);
    }
}

TEST(TransferSyntaxManager, UnregisteredOrPaddedUIDsAreNotFound) {
    const TransferSyntaxManager& registry = TransferSyntaxManager::GetDefaultInstance();
    // The UID 1.2.840.10008.1.2 has 17 characters, and the length of 18 keeps the NUL after it as
    // part of the key. Neither this padded form nor the one with a trailing blank may match, so
    // callers must strip padding before a lookup.
    const RWCString unknown[] = {RWCString("1.2.840.10008.1.2.1.99"), RWCString("1.2.840.10008.1.2.4.99"),
                                 RWCString("1.2.840.10008.1.2.4.52"), RWCString("1.2.840.10008.1.2\0", 18),
                                 RWCString("1.2.840.10008.1.2 "), RWCString("")};
    for (const RWCString& uid : unknown)
        EXPECT_EQ(registry.GetTransferSyntaxType(uid), nullptr) << uid.data();
    // A UID with a constant of its own still counts as not uncompressed when its syntax is a
    // compressed one.
    EXPECT_EQ(TransferSyntaxType::IsUncompressed(TransferSyntaxType::TSJPEG50UID), 0);
}

TEST(TransferSyntaxManager, DefaultRegistryHoldsTheTwelveSyntaxes) {
    const TransferSyntaxManager& registry = TransferSyntaxManager::GetDefaultInstance();
    // Equal addresses show that each call returns the same object and not a fresh copy.
    EXPECT_EQ(&registry, &TransferSyntaxManager::GetDefaultInstance());
    // The three uncompressed syntaxes and the nine compressed ones listed below make twelve.
    EXPECT_EQ(registry.Entries(), 12u);
    struct Case {
        const char* uid;
        int encapsulated, lossless;
        // Empty exactly where lossless is 1; a lossy syntax names the standard of its method.
        const char* lossyMethod;
    } cases[] = {{"1.2.840.10008.1.2.4.90", 1, 1, ""},         {"1.2.840.10008.1.2.4.91", 1, 0, "ISO_15444_1"},
                 {"1.2.840.10008.1.2.4.50", 1, 0, "ISO_10918_1"}, {"1.2.840.10008.1.2.4.51", 1, 0, "ISO_10918_1"},
                 {"1.2.840.10008.1.2.4.57", 1, 1, ""},         {"1.2.840.10008.1.2.4.70", 1, 1, ""},
                 {"1.2.840.10008.1.2.4.80", 1, 1, ""},         {"1.2.840.10008.1.2.4.81", 1, 0, "ISO_14495_1"},
                 {"1.2.840.10008.1.2.5", 1, 1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uid);
        const TransferSyntaxType* type = registry.GetTransferSyntaxType(c.uid);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->GetUID(), c.uid);
        EXPECT_EQ(type->IsExplicit(), 1);
        EXPECT_EQ(type->GetEndian(), TCEndian::LittleEndian);
        EXPECT_EQ(type->GetBasicTransferSyntaxType(), TransferSyntaxType::TSLEE);
        EXPECT_EQ(type->IsEncapsulated(), c.encapsulated);
        EXPECT_EQ(type->IsCompressed(), 1);
        EXPECT_EQ(type->IsLosslessCompressed(), c.lossless);
        // Turned into a std::string so that the characters are compared and not two pointers.
        EXPECT_EQ(std::string(type->GetLossyImageCompressionMethod().data()), c.lossyMethod);
        // The reader made by a registered compressed type reports that same object.
        MemoryInputStream in(nullptr, 0);
        std::unique_ptr<InputTransferSyntax> reader(type->CreateInputTransferSyntax(in));
        EXPECT_EQ(&reader->GetTransferSyntaxType(), type);
    }
}

// Registering hands the object over, whether it is kept or not. A second type with the same UID
// does not replace the first, so pointers already given out by a lookup stay valid.
TEST(TransferSyntaxManager, RegistrationKeepsTheFirstAndOwnsEveryOffer) {
    TransferSyntaxManager registry;
    auto* first = new LittleEndianExplicitTransferSyntaxType;
    registry.RegisterTransferSyntaxType(first);
    registry.RegisterTransferSyntaxType(new LittleEndianExplicitTransferSyntaxType); // deleted (ASan checks)
    EXPECT_EQ(registry.GetTransferSyntaxType(TransferSyntaxType::TSLEExplicitUID), first);
    EXPECT_EQ(registry.Entries(), 1u);

    // Removing a UID that was never registered must leave the other entries alone.
    registry.UnegisterTransferSyntaxType("1.2.3");
    EXPECT_EQ(registry.Entries(), 1u);
    registry.UnegisterTransferSyntaxType(TransferSyntaxType::TSLEExplicitUID);
    EXPECT_EQ(registry.GetTransferSyntaxType(TransferSyntaxType::TSLEExplicitUID), nullptr);
}

TEST(TransferSyntaxManager, CopiesHoldTheirOwnTypes) {
    TransferSyntaxManager source;
    source.AddWellKnownSyntaxes();
    TransferSyntaxManager copy(source);
    EXPECT_EQ(copy.Entries(), source.Entries());
    for (const char* uid : {"1.2.840.10008.1.2", "1.2.840.10008.1.2.1", "1.2.840.10008.1.2.2"}) {
        ASSERT_NE(copy.GetTransferSyntaxType(uid), nullptr);
        // Different addresses for the same UID: the copy has made its own objects, so either
        // registry can be emptied or destroyed without touching the other.
        EXPECT_NE(copy.GetTransferSyntaxType(uid), source.GetTransferSyntaxType(uid));
        EXPECT_EQ(copy.GetTransferSyntaxType(uid)->GetUID(), uid);
    }
    copy.Clear();
    EXPECT_EQ(copy.Entries(), 0u);
    // Still found after the copy was cleared, which would fail if both shared their types.
    EXPECT_NE(source.GetTransferSyntaxType(TransferSyntaxType::TSBEExplicitUID), nullptr);

    TransferSyntaxManager assigned;
    // Gives the target an entry of its own first, so the assignment meets a registry that already
    // owns a type.
    assigned.RegisterTransferSyntaxType(new BigEndianExplicitTransferSyntaxType);
    assigned = source;
    TransferSyntaxManager& same = assigned;
    // An assignment that cleared its target before reading the source would empty both here, as
    // they are one object.
    assigned = same; // assigning a registry to itself changes nothing
    EXPECT_EQ(assigned.Entries(), source.Entries());
}

TEST(TransferSyntaxType, BasicTypeTextsAndQuestions) {
    using T = TransferSyntaxType;
    EXPECT_EQ(T::StringToBasicTransferSyntaxType("TSLEI"), T::TSLEI);
    EXPECT_EQ(T::StringToBasicTransferSyntaxType("TSLEE"), T::TSLEE);
    EXPECT_EQ(T::StringToBasicTransferSyntaxType("TSBEE"), T::TSBEE);
    // The text must match in case and in length; anything else gives TSUnknown and not an error.
    EXPECT_EQ(T::StringToBasicTransferSyntaxType("tslei"), T::TSUnknown);
    EXPECT_EQ(T::StringToBasicTransferSyntaxType("TSLEI "), T::TSUnknown);
    EXPECT_EQ(T::BasicTransferSyntaxTypeToString(T::TSBEE), "TSBEE");
    EXPECT_TRUE(T::BasicTransferSyntaxTypeToString(T::TSUnknown).isNull());
    // 7 is cast in as a number without a text and gets the same null string as TSUnknown.
    EXPECT_TRUE(T::BasicTransferSyntaxTypeToString(static_cast<T::BasicTransferSyntaxType>(7)).isNull());
    EXPECT_EQ(T::IsExplicit(T::TSBEE), 1);
    EXPECT_EQ(T::IsExplicit(T::TSLEI), 0);
    // An unknown type answers 0, so a 0 from IsExplicit does not by itself mean implicit encoding.
    EXPECT_EQ(T::IsExplicit(T::TSUnknown), 0);
    EXPECT_EQ(T::IsLittleEndian(T::TSBEE), 0);
    EXPECT_EQ(T::IsLittleEndian(T::TSLEE), 1);

    LittleEndianImplicitTransferSyntaxType implicit;
    BigEndianExplicitTransferSyntaxType big;
    EXPECT_TRUE(implicit < big); // "1.2.840.10008.1.2" sorts before "1.2.840.10008.1.2.2"
    EXPECT_FALSE(implicit == big);
    // The hash is that of the UID string, which keeps it in step with equality: types that compare
    // equal by UID also hash alike.
    EXPECT_EQ(implicit.hash(), TransferSyntaxType::TSLEImplicitUID.hash());
    // Copy returns a new object through the base class, and the caller has to delete it.
    std::unique_ptr<TransferSyntaxType> copy(big.Copy());
    EXPECT_TRUE(*copy == big);
    EXPECT_EQ(TransferSyntaxType::TSDeflatedUID, "1.2.840.10008.1.2.4.99");
}

} // namespace
