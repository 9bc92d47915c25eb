// The main() of the store's tests: an application object for Qt SQL, and the test server of
// PostgreSQL stopped when the tests end, passed or failed.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "PostgresServer.h"

namespace {

class PostgresEnvironment : public ::testing::Environment {
public:
    void TearDown() override { StopSharedPostgres(); }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PostgresEnvironment);
    return RUN_ALL_TESTS();
}
