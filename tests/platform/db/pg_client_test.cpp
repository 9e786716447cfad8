// The PostgreSQL client library is loaded on the first connection, with a message for the user when
// it cannot be.
#include "platform/db/pg_client.h"

#include <gtest/gtest.h>

namespace {

TEST(PgClientTest, AMissingLibraryIsToldInChineseAndNothingIsLoaded) {
    vdb::PgClient lib;
    QString error;
    EXPECT_FALSE(vdb::LoadPgClient("libpq-not-installed.so.5", &lib, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("找不到 PostgreSQL 客户端库"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("libpq-not-installed.so.5"))) << error.toStdString();
    EXPECT_EQ(lib.PQconnectdbParams, nullptr);
}

TEST(PgClientTest, ALibraryWithoutTheFunctionsIsRefused) {
    // The C library loads but has none of the client's functions.
    vdb::PgClient lib;
    QString error;
    EXPECT_FALSE(vdb::LoadPgClient("libc.so.6", &lib, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("缺少函数 PQcancel"))) << error.toStdString();
    EXPECT_EQ(lib.PQexec, nullptr);
}

TEST(PgClientTest, TheInstalledLibraryGivesEveryFunction) {
    vdb::PgClient lib;
    QString error;
    ASSERT_TRUE(vdb::LoadPgClient("libpq.so.5", &lib, &error)) << error.toStdString();
#define VR_PG_CLIENT_CHECK(name) EXPECT_NE(lib.name, nullptr) << #name;
    VR_PG_CLIENT_FUNCTIONS(VR_PG_CLIENT_CHECK)
#undef VR_PG_CLIENT_CHECK
}

} // namespace
