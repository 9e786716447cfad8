// A file attached to a record in the input window, as the user does it: picked through the field's
// button and copied at once into the record's folder of the shared folder, where it stays whether
// or not the record is saved; on the network edition it may be kept in the record.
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
    QStringList titles;
    QStringList OpenFiles(const mdlFile::FileDialogRequest& request) override {
        titles << request.title;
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

TEST_P(InputAttachTest, TheButtonCopiesTheChosenFileIntoTheRecordsFolderAtOnce) {
    // The share's root is made with the record's folder when it is missing.
    QDir(share).removeRecursively();
    dlgInputEx& d = openAdd();
    const QString first = pickedFile(QStringLiteral("..\\..\\evil.txt"), "first");
    pick(d, "FilePath", first);
    EXPECT_EQ(dialogs->titles, QStringList{QStringLiteral("打开")});
    EXPECT_EQ(d.mstrFileName, first);
    EXPECT_EQ(Field(d, "FilePath")->Text(), QStringLiteral("evil.txt"));
    EXPECT_EQ(Field(d, "RelPath")->Text(), QStringLiteral("测试/SB-007"));
    // Copied before any save, and nowhere else but there.
    EXPECT_EQ(read(share + QStringLiteral("/测试/SB-007/evil.txt")), "first");
    EXPECT_EQ(outsidePicked(), QStringList{QStringLiteral("share/测试/SB-007/evil.txt")});
    EXPECT_EQ(count("EquipDoc"), 0);
    ClickTop(d, "OK");
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(d.mRet, 1);
    // The record names where the file is.
    EXPECT_EQ(stored("FilePath"), QStringLiteral("evil.txt"));
    EXPECT_EQ(stored("FileName"), QStringLiteral("evil"));
    EXPECT_EQ(stored("FileExt"), QStringLiteral("txt"));
    EXPECT_EQ(stored("RelPath"), QStringLiteral("测试/SB-007"));
    EXPECT_EQ(stored("ObjID"), QStringLiteral("7"));
    EXPECT_EQ(below(share), QStringList{QStringLiteral("测试/SB-007/evil.txt")});

    // The next record: a name already in the folder is another record's file, the copy gets a
    // name of its own and the record follows; "GDPath" is a file field as "FilePath" is.
    dlgInputEx& e = openAdd();
    pick(e, "FilePath", pickedFile(QStringLiteral("evil.txt"), "second"));
    EXPECT_EQ(Field(e, "FilePath")->Text(), QStringLiteral("evil(1).txt"));
    EXPECT_EQ(read(share + QStringLiteral("/测试/SB-007/evil(1).txt")), "second");
    pick(e, "GDPath", pickedFile(QStringLiteral("report.doc"), "third"));
    EXPECT_EQ(Field(e, "GDPath")->Text(), QStringLiteral("report.doc"));
    EXPECT_EQ(read(share + QStringLiteral("/测试/SB-007/report.doc")), "third");
    ClickTop(e, "OK");
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(stored("FilePath", 2), QStringLiteral("evil(1).txt"));
    EXPECT_EQ(stored("GDPath", 2), QStringLiteral("report.doc"));
    EXPECT_EQ(stored("FileName", 2), QStringLiteral("report"));
    EXPECT_EQ(read(share + QStringLiteral("/测试/SB-007/evil.txt")), "first");
}

TEST_P(InputAttachTest, TheCopiedFileStaysWhenTheRecordIsNotSaved) {
    const std::pair<const char*, std::function<void(dlgInputEx&)>> ways[] = {
        {"Cancel", [](dlgInputEx& d) { ClickTop(d, "Cancel"); }},
        {"closed, not saved",
         [this](dlgInputEx& d) {
             boxes().Queue({vbNo});
             d.close();
             EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("单据已经改变，是否保存当前单据?"));
         }},
    };
    QStringList kept;
    for (const auto& [way, closeIt] : ways) {
        dlgInputEx& d = openAdd();
        pick(d, "FilePath", pickedFile(QStringLiteral("manual.pdf"), way));
        const QString copy = QStringLiteral("测试/SB-007/") + Field(d, "FilePath")->Text();
        kept << copy;
        kept.sort();
        closeIt(d);
        EXPECT_FALSE(d.isVisible()) << way;
        EXPECT_EQ(d.mRet, 2) << way;
        EXPECT_EQ(below(share), kept) << way;
        EXPECT_EQ(read(share + u'/' + copy), QByteArray(way)) << way;
        EXPECT_EQ(count("EquipDoc"), 0) << way;
    }
}

TEST_P(InputAttachTest, AFolderThatCannotBeMadeIsToldAndTheFieldsStay) {
    const QString inTheWay = share + QStringLiteral("/测试");
    {
        QFile f(inTheWay);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    dlgInputEx& d = openAdd();
    const QString file = pickedFile(QStringLiteral("a.txt"), "A");
    pick(d, "FilePath", file);
    ASSERT_EQ(boxes().Count(), 1);
    EXPECT_EQ(boxes().LastPrompt(),
              QStringLiteral("创建文件失败，请确定服务器是否开放了文件上传权限，正确设置服务器共享问题！"));
    EXPECT_EQ(d.mstrFileName, file);
    for (const char* f : {"FilePath", "FileName", "FileExt", "RelPath"})
        EXPECT_EQ(Field(d, f)->Text(), QString()) << f;
    EXPECT_EQ(below(share), QStringList{QStringLiteral("测试")});
    // Mended, the next click copies.
    QFile::remove(inTheWay);
    boxes().Clear();
    pick(d, "FilePath", file);
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(Field(d, "FilePath")->Text(), QStringLiteral("a.txt"));
    EXPECT_EQ(read(share + QStringLiteral("/测试/SB-007/a.txt")), "A");
}

TEST_P(InputAttachTest, ASaveThatFailsLandsNothingAndTheCopiedFileStays) {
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
                         EXPECT_EQ(d->mRet, 2);
                         EXPECT_EQ(below(share), QStringList{QStringLiteral("测试/SB-007/plan.xlsx")});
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
        // A file gone before OK only leaves the record's copy out: the record is written.
        const bool intoRecord = c.fileSaveToDB == 1 && isPg() && !c.fileGone;
        ASSERT_EQ(d.mRet, 1) << c.fileSaveToDB << boxes().LastPrompt().toStdString();
        EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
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
