// A file attached to a record in the input window, as the user does it: picked through the field's
// button, copied into the record's folder of the shared folder when OK saves the record, never when
// the window is cancelled or the save fails; on the network edition it may be kept in the record.
#include "save_fixture.h"

#include "core/core_links.h"
#include "core/file_dialogs.h"
#include "forms/field_pickers.h"
#include "forms/forms_links.h"
#include "support/fail_each_statement.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

using namespace inputtest;

namespace {

constexpr int kKind = 9921;

const char* kSchema = R"(
table EquipDoc
    ID long key
    ObjID long
    Code text
    Name text
    FilePath text
    FileName text
    FileExt text
    RelPath text
    GDPath text
    ContB blob
table DocLog
    ID long key
    DocID long
)";

// Answers each Open dialog with the next file in line; none left: cancelled.
class PickedFiles : public mdlFile::FileDialogProvider {
public:
    QStringList next;
    QStringList OpenFiles(const mdlFile::FileDialogRequest&) override {
        return next.isEmpty() ? QStringList() : QStringList{next.takeFirst()};
    }
    QString SaveFile(const mdlFile::FileDialogRequest&) override { return {}; }
    QString Folder(const mdlFile::FolderDialogRequest&) override { return {}; }
};

class InputAttachTest : public SaveTestBase {
protected:
    QTemporaryDir dir;
    QString share;
    std::shared_ptr<PickedFiles> dialogs = std::make_shared<PickedFiles>();
    std::shared_ptr<mdlFile::FileDialogProvider> keptDialogs = mdlLinks::Core().fileDialogs;
    mdlLinks::KeepLinks<FormsLinks> keepForms{mdlLinks::Forms()};
    ParmsRecord keptParms = gParms;
    std::shared_ptr<vdb::Recordset> equipment;

    void SetUp() override {
        SaveTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        ASSERT_NO_FATAL_FAILURE(addKind(kKind, "EquipDoc",
                                        {{"Code"},
                                         {"Name"},
                                         {"FileName"},
                                         {"FilePath", 0, 0, 1, 1},
                                         {"FileExt"},
                                         {"RelPath"},
                                         {"GDPath", 0, 0, 1, 1}}));
        // An equipment whose code would climb out of the shared folder.
        addEquipment(7, QStringLiteral("..\\..\\SB-007"), QStringLiteral("车床"), firstGroup().first);
        equipment = conn().OpenRecordset(QStringLiteral("Select * From EquipMent Where ID=7"));
        share = dir.filePath(QStringLiteral("share"));
        QDir().mkpath(share);
        QDir().mkpath(dir.filePath(QStringLiteral("picked")));
        gParms.UseServerShare = QStringLiteral("1");
        gParms.ServerSharePath = share;
        gParms.FileSaveToDB = 0;
        mdlLinks::Core().fileDialogs = dialogs;
        // As the program wires the field buttons.
        mdlLinks::Forms().buttonClick = [](ControlItems& items, ControlItem& item, const QString&) {
            mdlControl::ClickFieldButton(items, &item);
        };
    }
    void TearDown() override {
        SaveTestBase::TearDown();
        mdlLinks::Core().fileDialogs = keptDialogs;
        gParms = keptParms;
    }

    int opened = 0;
    // The add window of a document of the equipment, shown, with a code of its own.
    dlgInputEx& openAdd() {
        dlgInputEx& d = open(kKind, "EquipDoc", 2, -1, nullptr, 7, equipment);
        Field(d, "Code")->SetText(QStringLiteral("D%1").arg(++opened));
        d.show();
        return d;
    }
    QString pickedFile(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(QStringLiteral("picked/") + name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // The user presses the field's button and the dialog answers with path.
    void pick(dlgInputEx& d, const char* field, const QString& path) {
        QPushButton* button = nullptr;
        for (ControlItem* item : d.mCtrlItems->Items())
            if (item->cmdButton && item->FieldName == QLatin1String(field) &&
                item->cmdButton->text() == "...")
                button = item->cmdButton;
        ASSERT_TRUE(button && button->isVisible()) << field;
        dialogs->next = {path};
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString stored(const char* field, int id = 1) {
        return scalar(QStringLiteral("Select %1 From EquipDoc Where ID=?").arg(QString::fromLatin1(field)),
                      {id})
            .toString();
    }
    // Every file (or, with folders, every entry) below the folder, relative to it.
    static QStringList below(const QString& folder, bool folders = false) {
        QStringList out;
        QDirIterator it(folder, folders ? QDir::AllEntries | QDir::NoDotAndDotDot : QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(folder).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    // The files below the test's folder that were not picked.
    QStringList outsidePicked() const {
        return below(dir.path()).filter(QRegularExpression(QStringLiteral("^(?!picked/)")));
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
};

TEST_P(InputAttachTest, OkCopiesTheChosenFileIntoTheRecordsFolderOfTheShareUnderTheFieldsName) {
    dlgInputEx& d = openAdd();
    const QString first = pickedFile(QStringLiteral("..\\..\\evil.txt"), "first");
    pick(d, "FilePath", first);
    EXPECT_EQ(d.mstrFileName, first);
    EXPECT_EQ(Field(d, "FilePath")->Text(), QStringLiteral("evil.txt"));
    EXPECT_EQ(Field(d, "RelPath")->Text(), QStringLiteral("测试/SB-007"));
    EXPECT_TRUE(below(share).isEmpty()); // not before the save
    ClickTop(d, "OK");
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(d.mRet, 1);
    EXPECT_EQ(below(share), QStringList{QStringLiteral("测试/SB-007/evil.txt")});
    EXPECT_EQ(read(share + QStringLiteral("/测试/SB-007/evil.txt")), "first");
    // The record names where the file is.
    EXPECT_EQ(stored("FilePath"), QStringLiteral("evil.txt"));
    EXPECT_EQ(stored("RelPath"), QStringLiteral("测试/SB-007"));
    EXPECT_EQ(stored("ObjID"), QStringLiteral("7"));
    EXPECT_FALSE(mdlControl::HasPendingAttachments(*d.mCtrlItems));
    // Nowhere else but there.
    EXPECT_EQ(outsidePicked(), QStringList{QStringLiteral("share/测试/SB-007/evil.txt")});

    // The next record: a name already in the folder gets one of its own, and a name someone takes
    // between the pick and the save too; the record follows.
    dlgInputEx& e = openAdd();
    pick(e, "FilePath", pickedFile(QStringLiteral("evil.txt"), "second"));
    EXPECT_EQ(Field(e, "FilePath")->Text(), QStringLiteral("evil(1).txt"));
    pick(e, "GDPath", pickedFile(QStringLiteral("report.doc"), "third"));
    QFile other(share + QStringLiteral("/测试/SB-007/report.doc"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("someone else");
    other.close();
    ClickTop(e, "OK");
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(stored("FilePath", 2), QStringLiteral("evil(1).txt"));
    EXPECT_EQ(stored("GDPath", 2), QStringLiteral("report(1).doc"));
    EXPECT_EQ(stored("FileName", 2), QStringLiteral("report(1)"));
    EXPECT_EQ(read(share + QStringLiteral("/测试/SB-007/evil.txt")), "first");
    EXPECT_EQ(read(share + QStringLiteral("/测试/SB-007/evil(1).txt")), "second");
    EXPECT_EQ(read(share + QStringLiteral("/测试/SB-007/report.doc")), "someone else");
    EXPECT_EQ(read(share + QStringLiteral("/测试/SB-007/report(1).doc")), "third");
}

TEST_P(InputAttachTest, ClosingTheWindowWithoutSavingCopiesNothing) {
    const std::pair<const char*, std::function<void(dlgInputEx&)>> ways[] = {
        {"Cancel", [](dlgInputEx& d) { ClickTop(d, "Cancel"); }},
        {"closed, not saved",
         [this](dlgInputEx& d) {
             boxes().Queue({vbNo});
             d.close();
             EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("单据已经改变，是否保存当前单据?"));
         }},
    };
    for (const auto& [way, closeIt] : ways) {
        dlgInputEx& d = openAdd();
        pick(d, "FilePath", pickedFile(QStringLiteral("manual.pdf"), "x"));
        EXPECT_TRUE(mdlControl::HasPendingAttachments(*d.mCtrlItems)) << way;
        closeIt(d);
        EXPECT_FALSE(d.isVisible()) << way;
        EXPECT_EQ(d.mRet, 2) << way;
        EXPECT_FALSE(mdlControl::HasPendingAttachments(*d.mCtrlItems)) << way;
        // Nothing waits to be copied by a later save of the same window.
        EXPECT_TRUE(mdlControl::CommitAttachments(*d.mCtrlItems).Files().isEmpty()) << way;
        EXPECT_TRUE(below(share, true).isEmpty()) << way;
        EXPECT_EQ(count("EquipDoc"), 0) << way;
    }
}

TEST_P(InputAttachTest, ACopyThatFailsRefusesTheSaveWithItsReasonAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::function<void(const QString&gdFile)> breakIt, mendIt;
        const char* reason;
    };
    const QString moved = dir.filePath(QStringLiteral("moved"));
    const QString inTheWay = share + QStringLiteral("/测试");
    const Case cases[] = {
        {"share gone", [&](const QString&) { QDir().rename(share, moved); },
         [&](const QString&) { QDir().rename(moved, share); }, "]不存在或无法访问"},
        {"a file where the record's folder goes",
         [&](const QString&) {
             QFile f(inTheWay);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         [&](const QString&) { QFile::remove(inTheWay); }, "无法创建文件夹["},
        // The first attachment is copied before the second fails: it is taken back.
        {"second file gone", [&](const QString& gd) { QFile::rename(gd, gd + QStringLiteral(".away")); },
         [&](const QString& gd) { QFile::rename(gd + QStringLiteral(".away"), gd); }, "所选文件["},
    };
    int saved = 0;
    for (const Case& c : cases) {
        dlgInputEx& d = openAdd();
        pick(d, "FilePath", pickedFile(QStringLiteral("a.txt"), "A"));
        const QString gd = pickedFile(QStringLiteral("b.txt"), "B");
        pick(d, "GDPath", gd);
        c.breakIt(gd);
        boxes().Clear();
        ClickTop(d, "OK");
        ASSERT_EQ(boxes().Count(), 1) << c.name;
        EXPECT_TRUE(boxes().LastPrompt().startsWith(QStringLiteral("记录未能保存：附件[")))
            << boxes().LastPrompt().toStdString();
        EXPECT_TRUE(boxes().LastPrompt().contains(QString::fromUtf8(c.reason)))
            << c.name << boxes().LastPrompt().toStdString();
        EXPECT_EQ(count("EquipDoc"), saved) << c.name;
        EXPECT_TRUE(d.isVisible()) << c.name;
        EXPECT_EQ(d.mRet, 2) << c.name;
        // No copy anywhere but the picked files.
        EXPECT_TRUE(outsidePicked().filter(QStringLiteral(".txt")).isEmpty()) << c.name;
        // Mended, OK again: the same attachments are copied and the record saved.
        c.mendIt(gd);
        EXPECT_TRUE(below(share, true).isEmpty()) << c.name; // no folder made for the failed save stays
        boxes().Clear();
        ClickTop(d, "OK");
        ASSERT_EQ(boxes().Count(), 0) << c.name << boxes().LastPrompt().toStdString();
        EXPECT_EQ(count("EquipDoc"), ++saved) << c.name;
        EXPECT_EQ(below(share),
                  (QStringList{QStringLiteral("测试/SB-007/a.txt"), QStringLiteral("测试/SB-007/b.txt")}))
            << c.name;
        QDir(share + QStringLiteral("/测试")).removeRecursively();
    }
}

TEST_P(InputAttachTest, ASaveThatFailsAfterTheCopyTakesTheFileBack) {
    // An after-save rule that writes a row of its own, so that statements fail after the record too.
    mdlLinks::Records().updateRelData = [this](ControlItems*, const QString&, qint64, qint64 id,
                                               vgrid::FlexGrid*) {
        conn().ExecuteOrRaise(QStringLiteral("Insert Into DocLog (ID, DocID) Values (?, ?)"),
                              {int(id), int(id)});
    };
    const QString file = pickedFile(QStringLiteral("plan.xlsx"), "plan");
    // Each statement of the save fails once, until a save runs through without the failure firing.
    auto savedWhole = [&] {
        EXPECT_EQ(count("EquipDoc"), 1);
        EXPECT_EQ(count("DocLog"), 1);
        EXPECT_EQ(scalar(QStringLiteral("Select FilePath From EquipDoc")).toString(),
                  QStringLiteral("plan.xlsx"));
        EXPECT_EQ(below(share), QStringList{QStringLiteral("测试/SB-007/plan.xlsx")});
    };
    dlgInputEx* d = nullptr;
    const int failed = vrtest::FailEachStatementInTurn(
        conn(), {.prepare =
                     [&] {
                         exec(QStringLiteral("Delete From EquipDoc"));
                         exec(QStringLiteral("Delete From DocLog"));
                         QDir(share + QStringLiteral("/测试")).removeRecursively();
                         d = &openAdd();
                         pick(*d, "FilePath", file);
                         boxes().Clear();
                     },
                 .op =
                     [&] {
                         ClickTop(*d, "OK");
                         return d->mRet == 1;
                     },
                 .afterFailure =
                     [&](int) {
                         EXPECT_EQ(count("EquipDoc"), 0);
                         EXPECT_EQ(count("DocLog"), 0);
                         EXPECT_TRUE(boxes().LastPrompt().startsWith(QStringLiteral("记录未能保存")))
                             << boxes().LastPrompt().toStdString();
                         EXPECT_TRUE(below(share, true).isEmpty());
                     },
                 .afterPassedOver = [&](int) { savedWhole(); }});
    savedWhole();
    EXPECT_GE(failed, 3); // the record, the after-save row and the commit among them
}

TEST_P(InputAttachTest, OnTheNetworkEditionTheChosenFileCanBeKeptInTheRecord) {
    gParms.UseServerShare = QStringLiteral("0");
    const QByteArray bytes("\x89PNG\r\n\x00\x01 picture", 16);
    struct Case {
        int fileSaveToDB;
        bool fileGone; // removed between the pick and OK
    };
    int id = 0;
    for (const Case c : {Case{1, false}, Case{0, false}, Case{1, true}}) {
        const QString file = pickedFile(QStringLiteral("photo.png"), bytes);
        gParms.FileSaveToDB = c.fileSaveToDB;
        dlgInputEx& d = openAdd();
        pick(d, "FilePath", file);
        EXPECT_EQ(Field(d, "FilePath")->Text(), file); // without the share: the full path
        if (c.fileGone) QFile::remove(file);
        boxes().Clear();
        ClickTop(d, "OK");
        const bool intoRecord = c.fileSaveToDB == 1 && isPg();
        if (c.fileGone && intoRecord) {
            // The record is not stored as if it held the file.
            EXPECT_EQ(d.mRet, 2);
            EXPECT_EQ(boxes().LastPrompt(),
                      QStringLiteral("记录未能保存：文件[") + file + QStringLiteral("]未能存入记录"));
            EXPECT_EQ(count("EquipDoc"), id);
            continue;
        }
        ASSERT_EQ(d.mRet, 1) << c.fileSaveToDB << boxes().LastPrompt().toStdString();
        const QVariant stored = scalar(QStringLiteral("Select ContB From EquipDoc Where ID=?"), {++id});
        if (intoRecord)
            EXPECT_EQ(stored.toByteArray(), bytes);
        else
            EXPECT_TRUE(stored.isNull()) << c.fileSaveToDB;
        EXPECT_TRUE(below(share).isEmpty());
    }
}

VR_INSTANTIATE_DB_TEST(InputAttachTest);

} // namespace
