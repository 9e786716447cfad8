#pragma once
// The base of the export tests over the equipment ledger: an output folder the wizard proposes, the
// wizard's runner put back afterwards, and the wizard answered as a user answers it.
#include "app/user_settings.h"
#include "io/dlg_export.h"
#include "io/export_entry.h"
#include "records/list/list_fixture.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace exporttest {

class ExportTest : public listtest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        out = dir.filePath(QStringLiteral("out"));
        QDir(dir.path()).mkpath(QStringLiteral("out"));
        gSettings.DftPathOutput = out;
        keepRunner = mdlIO::ExportModalRunner();
    }
    void TearDown() override {
        mdlIO::ExportModalRunner() = keepRunner;
        gSettings.DftPathOutput.clear();
        ListTest::TearDown();
    }
    // The type entry chosen, the name typed over the proposal, OK clicked: the wizard's answer.
    static int AnswerWizard(dlgExport& w, int typeRow, const QString& name) {
        w.show();
        w.lstType->setCurrentRow(typeRow);
        // Chinese is typed through an input method, which QTest has not: the text goes in whole.
        w.txtFileName->selectAll();
        w.txtFileName->insert(name);
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        return int(w.mRet);
    }
    QString out;
    std::function<int(QDialog&)> keepRunner;
};

} // namespace exporttest
