// A connection that fails before the association starts: the association's result names the cause, not
// "Transport connection closed by us.".

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <thread>

#include "tagcore/network/DULStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/Socket.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/tests/ErrorLogCapture.h"
#include "tagcore/tests/NetworkTestSupport.h"

namespace {

struct ConnectCase {
    const char* name;
    std::string host;
    std::string port;
    TCResultCode result;
    int systemError;          // -1: any
    TCResultCode alternative; // also taken (a name service that cannot be reached answers a look-up error)
};

void PrintTo(const ConnectCase& c, std::ostream* out) {
    *out << c.name;
}

class ConnectFailure : public ::testing::TestWithParam<ConnectCase> {
protected:
    void SetUp() override {
        itsPause = Socket::GetLookupRetryPause();
        Socket::SetLookupRetryPause(0);
    }
    void TearDown() override { Socket::SetLookupRetryPause(itsPause); }

private:
    int itsPause = 0;
};

TEST_P(ConnectFailure, TheAssociationNamesTheCause) {
    const ConnectCase& c = GetParam();
    ErrorLogCapture log;
    SocketDULStreamFactory factory;
    PDU_Service association(factory);
    association.AddPresentationContextProposal("1.2.840.10008.1.1", "1.2.840.10008.1.2");
    DULStream* stream = factory.GetConnectedDULStream(c.host.c_str(), c.port.c_str());
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(association.RequestAssociation(stream), 0);
    const TCResultCode result = association.GetResultCode();
    EXPECT_TRUE(result == c.result || result == c.alternative) << TCResult::Describe(result).data();
    if (c.systemError >= 0) {
        EXPECT_EQ(association.GetSystemErrorCode(), c.systemError);
    }
    EXPECT_EQ(association.GetAssociationStatus(), PDU_Service::AssociationClosed);
    EXPECT_FALSE(log.Entries().empty()); // the error log still has the whole story

    // The cause is told once: a later null stream with no failed connection before it is ours again.
    EXPECT_EQ(association.RequestAssociation(nullptr), 0);
    EXPECT_EQ(association.GetResultCode(), TCClosedByUs);
    EXPECT_EQ(association.GetSystemErrorCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Association, ConnectFailure,
                         ::testing::Values(ConnectCase{"refused", "127.0.0.1", network_test::ClosedPortText(),
                                                       TCConnectionRefused, ECONNREFUSED,
                                                       TCConnectionRefused},
                                           ConnectCase{"unknown_host", "nohost.invalid", "104",
                                                       TCAddressNotFound, -1, TCLookupError},
                                           ConnectCase{"bad_port", "127.0.0.1", "no-such-service",
                                                       TCInvalidArgument, -1, TCInvalidArgument}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectFailureRecord, ASuccessfulConnectionOrAnotherThreadHearsNothingOfIt) {
    SocketDULStreamFactory factory;
    EXPECT_EQ(factory.GetConnectedDULStream("127.0.0.1", network_test::ClosedPortText().c_str()), nullptr);
    // Another thread's association is not told of this thread's failure.
    std::thread other([] {
        TCResultCode result = TCNoError;
        int systemError = 0;
        EXPECT_FALSE(DULStreamFactory::TakeConnectFailure(result, systemError));
    });
    other.join();
    // A connection that succeeds clears it.
    network_test::Loopback peer;
    DULStream* stream = factory.GetConnectedDULStream("127.0.0.1", peer.PortText().c_str());
    ASSERT_NE(stream, nullptr);
    delete stream;
    SocketDULStreamFactory unused;
    PDU_Service association(unused);
    EXPECT_EQ(association.RequestAssociation(nullptr), 0);
    EXPECT_EQ(association.GetResultCode(), TCClosedByUs);
}

} // namespace
