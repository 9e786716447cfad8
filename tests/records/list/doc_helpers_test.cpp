/*
 * Checks the record helpers that need no database: field type classes, text to boolean, attachment
 * addresses, tree table names and date steps. Most tests run a table of inputs and expected
 * results through one helper and name the failing entry in the message. Two of them also change
 * program-wide settings, the file server address and the application path, and set them again
 * before they end.
 */
#include "app/sys_parms.h"
#include "core/app_info.h"
#include "records/list/doc_helpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DocHelpers, FieldTypeClasses) {
    struct Case {
        int type;
        int cls;
        bool numeric;
        bool date;
    };
    // The three helpers have to agree: class 1 goes with numeric and class 2 with date, while 0
    // and 3 are neither.
    const Case cases[] = {{202, 0, false, false}, {200, 0, false, false}, {205, 0, false, false},
                          {11, 3, false, false},  {135, 2, false, true},  {7, 2, false, true},
                          {133, 2, false, true},  {131, 1, true, false},  {3, 1, true, false},
                          {5, 1, true, false},    {21, 1, true, false},   {15, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(mdlDoc::GetFieldTypeClass(c.type), c.cls);
        EXPECT_EQ(mdlDoc::IsNumericFieldType(c.type), c.numeric);
        EXPECT_EQ(mdlDoc::IsDateFieldType(c.type), c.date);
    }
}

TEST(DocHelpers, StrToBool) {
    // A number counts as true when it is not zero, whatever its sign and with blanks around it, so
    // " 2.5 " is true and "0.0" false. Of the words here only "true" counts, in either case; "yes"
    // does not.
    const std::pair<const char*, bool> cases[] = {
        {"", false},    {"abc", false},   {"0", false},    {"1", true},    {"-1", true},  {"true", true},
        {"TRUE", true}, {"False", false}, {" 2.5 ", true}, {"0.0", false}, {"yes", false}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(mdlDoc::StrToBool(QString::fromUtf8(text)), expected) << text;
}

TEST(DocHelpers, HttpAddressOfAnAttachment) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"http://files.example/", "pic/a.jpg", "http://files.example/pic/a.jpg"},
        {"http://files.example", "pic/a.jpg", "http://files.example/pic/a.jpg"},
        {"files.example:8080/", "a/b.png", "http://files.example:8080/a/b.png"},
        {"https://x.example//", "f.pdf", "https://x.example//f.pdf"},
        {"HTTP://x.example", "f.pdf", "http://HTTP://x.example/f.pdf"},
    };
    for (const auto& [base, path, url] : cases)
        EXPECT_EQ(mdlDoc::JoinHttpUrl(QString::fromUtf8(base), QString::fromUtf8(path)),
                  QString::fromUtf8(url))
            << base;
    // The address is a global shared with other tests. The check between is an EXPECT, which does
    // not return on failure, so the restore is always reached.
    const QString saved = gParms.ServerHTTP;
    gParms.ServerHTTP = QStringLiteral("192.168.1.5/");
    EXPECT_EQ(mdlDoc::GetHttpUrl(QStringLiteral("d/n.e")), QStringLiteral("http://192.168.1.5/d/n.e"));
    gParms.ServerHTTP = saved;
}

TEST(DocHelpers, TreeTables) {
    // Names match whatever their case, but only as a whole: "v_EquipMent" in the second list is
    // refused although it contains a tree table's name.
    for (const char* t : {"EQUIPMENT", "htb", "Equip_LBSubject", "equipment"})
        EXPECT_TRUE(mdlDoc::IsTreeTable(QString::fromLatin1(t))) << t;
    for (const char* t : {"Equip_WX", "", "v_EquipMent", "HT_SFB"})
        EXPECT_FALSE(mdlDoc::IsTreeTable(QString::fromLatin1(t))) << t;
}

TEST(DocHelpers, DateNextOverMonthEnds) {
    const QDateTime jan31(QDate(2023, 1, 31), QTime(10, 0));
    struct Case {
        QDateTime from;
        long n;
        const char* unit;
        QDateTime to;
    };
    // A day the target month lacks becomes that month's last day, and the time of day is kept.
    // Three months from 31 January give 30 April, counted in one step; going month by month
    // through 28 February would end on 28 April. A negative count goes back, here across the
    // year's start.
    const Case cases[] = {
        {jan31, 1, "月", QDateTime(QDate(2023, 2, 28), QTime(10, 0))},
        {QDateTime(QDate(2024, 1, 31), QTime(0, 0)), 1, "月", QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {jan31, 3, "月", QDateTime(QDate(2023, 4, 30), QTime(10, 0))},
        {QDateTime(QDate(2024, 2, 29), QTime(0, 0)), 1, "年", QDateTime(QDate(2025, 2, 28), QTime(0, 0))},
        {jan31, 2, "小时", QDateTime(QDate(2023, 1, 31), QTime(12, 0))},
        {jan31, 1, "日", QDateTime(QDate(2023, 2, 1), QTime(10, 0))},
        {jan31, 90, "分", QDateTime(QDate(2023, 1, 31), QTime(11, 30))},
        {jan31, 61, "秒", QDateTime(QDate(2023, 1, 31), QTime(10, 1, 1))},
        {jan31, -1, "月", QDateTime(QDate(2022, 12, 31), QTime(10, 0))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mdlDoc::GetDateNext(c.from, c.n, QString::fromUtf8(c.unit)).toDateTime(), c.to)
            << c.unit << c.n;
}

TEST(DocHelpers, UnknownDateUnitIsEmptyAndLogged) {
    QTemporaryDir dir;
    // The folder is made before the call so that the log file has somewhere to be written.
    QDir(dir.path()).mkpath(QStringLiteral("Log"));
    mdlApp::SetAppPath(dir.path());
    const QVariant v = mdlDoc::GetDateNext(QDateTime::currentDateTime(), 1, QStringLiteral("周"));
    // An invalid QVariant, not a date, tells the caller that the unit was not understood.
    EXPECT_FALSE(v.isValid());
    QFile log(dir.filePath(QStringLiteral("Log/ErrorOper.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("mdlDoc") && text.contains("GetDateNext")) << text.constData();
    mdlApp::SetAppPath(QString());
}
