// The current kind's print templates and formulas as the administrator edits them in the designer.
#include "design_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace designtest {
namespace {

// Creates the parent folders first, because opening a file for writing does not create them. A
// failed ASSERT_TRUE returns from this helper alone: the test is marked as failed, but its caller
// carries on. The data is flushed when f closes at the end of the scope.
void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// An unreadable file yields a marker instead of empty bytes, so a comparison tells an absent file
// from an empty one and prints something readable.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class DesignerTemplates : public DesignTest {};

// One designer and one template row serve all the cases, so a case starts from what the case
// before it stored. The cancelled case has to run first because it expects the seeded name 'old',
// and the case without a kind folder has to run last because it leaves ParentPath empty.
TEST_P(DesignerTemplates, APickedTemplateIsCopiedIntoTheKindFolderAndItsNameStored) {
    // ParentPath names the kind's folder below rptDir, so 设备 makes kindDir the place where picked
    // templates land. Both rows are written before the designer opens because the checks right
    // after opening already expect them in the grid.
    execCfg(QStringLiteral("Update DBTblList Set ParentPath='设备' Where ID=6020"));
    execCfg(QStringLiteral(
        "Insert Into DBTblDftRpt (ID, ObjID, OrderNo, FileName) Values (9901, 6020, 1, 'old')"));
    const QString other = folder->dir.filePath(QStringLiteral("elsewhere"));
    const QString kindDir = rptDir + QStringLiteral("/设备");
    writeFile(other + QStringLiteral("/卡片.tab"), "card");
    writeFile(other + QStringLiteral("/b.tab"), "new b");
    // b.tab exists in both folders with different bytes, so the replaced case can tell an
    // overwritten file from a kept one. a.tab exists in the kind folder alone, which makes source
    // and target the same path when it is picked.
    writeFile(kindDir + QStringLiteral("/b.tab"), "old b");
    writeFile(kindDir + QStringLiteral("/a.tab"), "a here");
    writeFile(other + QStringLiteral("/c.rpt"), "c rpt");
    // The apostrophe would end an SQL string literal early if the name were put into the statement
    // unescaped.
    writeFile(other + QStringLiteral("/d'x.tab"), "quote");
    writeFile(other + QStringLiteral("/top.tab"), "top");

    auto d = openDesigner(6020, 106);
    vgrid::FlexGrid* g = d->grdProp;
    ASSERT_EQ(g->Rows() - g->FixedRows(), 1);
    const int row = g->FixedRows();
    EXPECT_EQ(g->TextMatrix(row, g->ColIndex(QStringLiteral("FileName"))), QStringLiteral("old"));

    struct Case {
        const char* name;
        QString parentPath; // typed into the kind list first when not null
        QString chosen;     // empty: the dialog is cancelled
        QString stored;     // FileName afterwards
        QString target;     // the file that must hold `content`
        QByteArray content;
        bool notice;
    };
    const Case cases[] = {
        {"cancelled", QString(), QString(), QStringLiteral("old"), QString(), {}, false},
        {"other folder", QString(), other + QStringLiteral("/卡片.tab"), QStringLiteral("卡片"),
         kindDir + QStringLiteral("/卡片.tab"), "card", false},
        {"same path", QString(), kindDir + QStringLiteral("/a.tab"), QStringLiteral("a"),
         kindDir + QStringLiteral("/a.tab"), "a here", false},
        {"replaced", QString(), other + QStringLiteral("/b.tab"), QStringLiteral("b"),
         kindDir + QStringLiteral("/b.tab"), "new b", true},
        {"rpt kept as tab", QString(), other + QStringLiteral("/c.rpt"), QStringLiteral("c"),
         kindDir + QStringLiteral("/c.tab"), "c rpt", false},
        {"apostrophe", QString(), other + QStringLiteral("/d'x.tab"), QStringLiteral("d'x"),
         kindDir + QStringLiteral("/d'x.tab"), "quote", false},
        {"no kind folder", QStringLiteral(""), other + QStringLiteral("/top.tab"), QStringLiteral("top"),
         rptDir + QStringLiteral("/top.tab"), "top", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // QString() is null and leaves ParentPath as it is, while QStringLiteral("") is empty but
        // not null and so gets typed in. Testing with isEmpty() here would skip the last case's
        // edit, and top.tab would go to the 设备 folder instead of directly into rptDir.
        if (!c.parentPath.isNull()) {
            // The edit goes into the current row of the kind list, which is the opened kind.
            // Reading the column back proves the new folder is stored before the pick below relies
            // on it.
            typeInto(d->grdPage, d->grdPage->Row(), QStringLiteral("ParentPath"), c.parentPath);
            ASSERT_EQ(cfgScalar(QStringLiteral("Select ParentPath From DBTblList Where ID=6020")).toString(),
                      c.parentPath);
        }
        boxes().Clear();
        files->path = c.chosen;
        clickCellButton(g, row, QStringLiteral("FileName"));
        EXPECT_EQ(cfgScalar(QStringLiteral("Select FileName From DBTblDftRpt Where ID=9901")).toString(),
                  c.stored);
        EXPECT_EQ(g->TextMatrix(row, g->ColIndex(QStringLiteral("FileName"))), c.stored);
        if (!c.target.isEmpty()) {
            // Bytes are compared, not just existence. For c.rpt the stored name is "c" and the
            // target is c.tab holding "c rpt": the suffix changes and the content does not.
            EXPECT_EQ(readFile(c.target), c.content);
        }
        // An existing target is not enough for a notice: picking a.tab from the kind folder itself
        // expects none, whereas b.tab from elsewhere expects one.
        if (c.notice) {
            ASSERT_EQ(boxes().Count(), 1);
            EXPECT_EQ(boxes().LastPrompt(),
                      QStringLiteral("[") + kindDir +
                          QStringLiteral("]路径下已经存在文件[b],新的文件将会替换原来的文件"));
        } else {
            EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        }
        // From the first file chosen on, the designer stays above other windows.
        ASSERT_NE(d->windowHandle(), nullptr);
        // The flag is read from the native window, which is why the handle is asserted first. The
        // cancelled case expects it off, and the later cases, which all choose a file, expect it
        // on.
        EXPECT_EQ(bool(d->windowHandle()->flags() & Qt::WindowStaysOnTopHint), !c.chosen.isEmpty());
    }
    // The chosen file itself stays where it was.
    EXPECT_EQ(readFile(other + QStringLiteral("/b.tab")), "new b");
}

// Both sources fail to copy while a template of the same name already sits in the kind folder. The
// notice therefore appears before the outcome of the copy is known, and the old file, the stored
// name and the cell must all survive it.
TEST_P(DesignerTemplates, ACopyThatFailsKeepsTheKindsTemplateAndIsOnlyLogged) {
    execCfg(QStringLiteral("Update DBTblList Set ParentPath='设备' Where ID=6020"));
    execCfg(QStringLiteral(
        "Insert Into DBTblDftRpt (ID, ObjID, OrderNo, FileName) Values (9901, 6020, 1, 'old')"));
    const QString other = folder->dir.filePath(QStringLiteral("elsewhere"));
    const QString kindDir = rptDir + QStringLiteral("/设备");
    // The folder passes a plain existence check but cannot be read as a file, so the failure comes
    // at a different point than for the absent file.
    QDir().mkpath(other + QStringLiteral("/卡片.tab")); // a folder, not a file

    auto d = openDesigner(6020, 106);
    vgrid::FlexGrid* g = d->grdProp;
    const int row = g->FixedRows();
    // A file gone since it was chosen, and a folder bearing a template's name.
    for (const QString& chosen : {other + QStringLiteral("/不在.tab"), other + QStringLiteral("/卡片.tab")}) {
        SCOPED_TRACE(chosen.toStdString());
        const QString name = QFileInfo(chosen).completeBaseName();
        // The target has to exist beforehand, otherwise there would be neither a notice to count
        // nor old content to lose.
        writeFile(kindDir + QLatin1Char('/') + name + QStringLiteral(".tab"), "kept");
        boxes().Clear();
        files->path = chosen;
        clickCellButton(g, row, QStringLiteral("FileName"));
        EXPECT_EQ(readFile(kindDir + QLatin1Char('/') + name + QStringLiteral(".tab")), "kept");
        // The replace notice is the one box; the failed copy is logged only.
        ASSERT_EQ(boxes().Count(), 1);
        EXPECT_TRUE(boxes().LastPrompt().endsWith(QStringLiteral("新的文件将会替换原来的文件")))
            << boxes().LastPrompt().toStdString();
        ASSERT_NE(d->windowHandle(), nullptr);
        // Unlike after a successful pick, the window must not have been raised by a pick that
        // failed.
        EXPECT_FALSE(d->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(cfgScalar(QStringLiteral("Select FileName From DBTblDftRpt Where ID=9901")).toString(),
                  QStringLiteral("old"));
        EXPECT_EQ(g->TextMatrix(row, g->ColIndex(QStringLiteral("FileName"))), QStringLiteral("old"));
        // No half-written copy is left beside the templates.
        const QStringList files = QDir(kindDir).entryList(QDir::Files | QDir::Hidden);
        // Hidden files are listed too, so a temporary copy is found even when its name begins with
        // a dot, provided it has another suffix.
        for (const QString& f : files) EXPECT_TRUE(f.endsWith(QStringLiteral(".tab"))) << f.toStdString();
    }
}

TEST_P(DesignerTemplates, TheToolbarAddsAndDeletesTemplateRowsOfTheKind) {
    auto d = openDesigner(6020, 106);
    vgrid::FlexGrid* g = d->grdProp;
    const int before = g->Rows();
    click(d->TopButton(QStringLiteral("Add")));
    EXPECT_EQ(g->Rows(), before + 1);
    EXPECT_EQ(count(QStringLiteral("DBTblDftRpt"), QStringLiteral("ObjID=6020"), {}), 1);
    // The new last row becomes both the current row and the selection, so Delete hits it whichever
    // of the two it goes by.
    g->SetRow(g->Rows() - 1);
    g->Select(g->Rows() - 1, 1, g->Rows() - 1, 1);
    // The answer is queued before the click because the question comes up while the click is being
    // handled.
    boxes().Queue({vbYes});
    click(d->TopButton(QStringLiteral("Delete")));
    EXPECT_EQ(count(QStringLiteral("DBTblDftRpt"), QStringLiteral("ObjID=6020"), {}), 0);
    EXPECT_EQ(g->Rows(), before);
}

class DesignerFormulas : public DesignTest {};

TEST_P(DesignerFormulas, FormulasAreStoredAsTypedAndReloaded) {
    auto d = openDesigner(6020, 106);
    const QString funcs =
        QStringLiteral("SumP=Amount*Price;\r\nCess=SumP*0.17 where [InvoiceType]='增值税';");
    d->txtFuncList->setPlainText(funcs);
    d->txtFieldListCalc->setText(QStringLiteral("Amount,Price"));
    QTest::mouseClick(d->cmdSave, Qt::LeftButton);
    ASSERT_EQ(boxes().Count(), 1);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("保存成功！"));
    // The comparison uses the editor's text and not funcs: QPlainTextEdit turns the \r\n of funcs
    // into \n, so the stored text differs from the literal.
    EXPECT_EQ(cfgScalar(QStringLiteral("Select FuncList From DBTblList Where ID=6020")).toString(),
              d->txtFuncList->toPlainText());
    EXPECT_EQ(cfgScalar(QStringLiteral("Select FieldListCalc From DBTblList Where ID=6020")).toString(),
              QStringLiteral("Amount,Price"));

    // Another kind, then this one again: the stored texts come back.
    vgrid::FlexGrid* g = d->grdPage;
    // Leaving the kind and coming back forces a reload; otherwise the editors might just still
    // hold what was typed. Events are processed after each move so that work queued by the row
    // change is done before the texts are read.
    g->SetRow(rowOf(g, 6003));
    QApplication::processEvents();
    g->SetRow(rowOf(g, 6020));
    QApplication::processEvents();
    EXPECT_EQ(d->txtFuncList->toPlainText(),
              cfgScalar(QStringLiteral("Select FuncList From DBTblList Where ID=6020")).toString());
    // Guards against both sides of the comparison above being empty, and shows that the
    // apostrophes survived the SQL.
    EXPECT_TRUE(d->txtFuncList->toPlainText().contains(QStringLiteral("'增值税'")));
    EXPECT_EQ(d->txtFieldListCalc->text(), QStringLiteral("Amount,Price"));

    // A failing second statement stores neither text.
    boxes().Clear();
    d->txtFuncList->setPlainText(QStringLiteral("A=1;"));
    d->txtFieldListCalc->setText(QStringLiteral("B"));
    // The first statement of the save succeeds and the second fails, so the first must be undone
    // as well. The failure is switched off again before the checks query the database.
    cfg().SetFailAfter(2);
    QTest::mouseClick(d->cmdSave, Qt::LeftButton);
    cfg().SetFailAfter(0);
    ASSERT_EQ(boxes().Count(), 1);
    EXPECT_TRUE(boxes().LastPrompt().startsWith(QStringLiteral("保存失败,错误信息：")))
        << boxes().LastPrompt().toStdString();
    EXPECT_EQ(cfgScalar(QStringLiteral("Select FieldListCalc From DBTblList Where ID=6020")).toString(),
              QStringLiteral("Amount,Price"));
    EXPECT_NE(cfgScalar(QStringLiteral("Select FuncList From DBTblList Where ID=6020")).toString(),
              QStringLiteral("A=1;"));
}

TEST_P(DesignerFormulas, BeforeVersion7TheFormulasAreNeitherShownNorSaved) {
    // The version is set before the designer opens, since the tab's visibility is checked straight
    // after. The row gets a formula so that an empty editor means it was withheld, not that there
    // was none.
    gSession.SysVer = 6;
    execCfg(QStringLiteral("Update DBTblList Set FuncList='X=1;' Where ID=6020"));
    auto d = openDesigner(6020, 106);
    EXPECT_FALSE(d->TabPropEx->isTabVisible(2));
    EXPECT_TRUE(d->txtFuncList->toPlainText().isEmpty());
    d->txtFuncList->setPlainText(QStringLiteral("Y=2;"));
    // Called directly because the formula tab is hidden. No box at all, not even the success
    // message, shows that the save gave up early, and X=1; must outlive the typed Y=2;.
    d->SaveFuncList(6020);
    EXPECT_EQ(boxes().Count(), 0);
    EXPECT_EQ(cfgScalar(QStringLiteral("Select FuncList From DBTblList Where ID=6020")).toString(),
              QStringLiteral("X=1;"));
}

// The formulas are stored as typed and never checked: the check button is offered and a click on it,
// whatever the text, says nothing and stores nothing.
TEST_P(DesignerFormulas, TheFormulaCheckIsOfferedAndDoesNothing) {
    auto d = openDesigner(6020, 106);
    for (int i = 0; i < d->TabPropEx->count(); ++i)
        if (d->TabPropEx->tabText(i) == QStringLiteral("计算公式")) d->TabPropEx->setCurrentIndex(i);
    // isVisibleTo() ignores whether the dialog itself is shown but is false on a tab page that is
    // not current, hence the search for the tab by its caption first.
    ASSERT_TRUE(d->cmdCheck->isVisibleTo(d.get()));
    EXPECT_EQ(d->cmdCheck->text(), QStringLiteral("检查公式"));
    EXPECT_TRUE(d->cmdCheck->isEnabled());
    const QVariant stored = cfgScalar(QStringLiteral("Select FuncList From DBTblList Where ID=6020"));
    // A well-formed formula, one lacking an operand and an empty text must all get the same
    // silence.
    for (const char* text : {"SumP=Amount*Price;", "SumP=Amount*;", ""}) {
        d->txtFuncList->setPlainText(QString::fromUtf8(text));
        QTest::mouseClick(d->cmdCheck, Qt::LeftButton);
        EXPECT_EQ(boxes().Count(), 0) << text;
    }
    EXPECT_EQ(cfgScalar(QStringLiteral("Select FuncList From DBTblList Where ID=6020")), stored);
}

// TEST_P only registers a pattern, so a suite without its own instantiation line runs none of its
// tests.
VR_INSTANTIATE_DB_TEST(DesignerTemplates);
VR_INSTANTIATE_DB_TEST(DesignerFormulas);

} // namespace
} // namespace designtest
