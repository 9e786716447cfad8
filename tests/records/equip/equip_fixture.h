#pragma once
// A fresh account set of the shipped schema as the session's, on the test's engine, with a program
// folder for the error log, and the small read helpers the equipment tests compare with.
#include "app/session.h"
#include "platform/db/recordset.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"

#include <QStringList>

#include <functional>

namespace equiptest {

class AccountSetTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir dir;
    SessionRecord saved;

    void SetUp() override {
        shippedTables = QStringLiteral("tmpvr");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &err)) << err.toStdString();
        saved = gSession;
        gSession.DbConn = db->conn;
    }
    void TearDown() override {
        gSession = saved;
        DbTest::TearDown();
    }
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params)) << sql.toStdString() << conn().LastError().toStdString();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return conn().Scalar(sql, params); }
    // Another session in the middle of the same work: it holds the new-key lock of lockTable and has
    // written its statement, uncommitted, while act runs here; it commits once act waits on it, once
    // act is done, or after 1.5 s. True when the other session's work landed.
    bool whileAnotherSessionHolds(const QString& lockTable, const QString& statement,
                                  const std::function<void()>& act) {
        vrtest::OtherSession other(
            *db,
            [&](vdb::Vollex11Conn& c) {
                if (!c.LockForNewID(lockTable)) vdb::RaiseDbError(c);
                c.ExecuteOrRaise(statement);
            },
            1500);
        other.WaitStarted();
        act();
        return other.Finish().isEmpty();
    }
    // Each row as its cells joined by "|" (Null as "null" when asked).
    QStringList rows(const QString& sql, bool showNull = false) {
        QStringList out;
        auto rs = conn().OpenRecordset(sql);
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->FieldCount(); ++i)
                cells << (showNull && rs->Value(i).isNull() ? QStringLiteral("null") : rs->Value(i).toString());
            out << cells.join(u'|');
        }
        return out;
    }
};

} // namespace equiptest
