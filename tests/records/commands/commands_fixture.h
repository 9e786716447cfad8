#pragma once
// The list window's commands as a user gives them: the equipment ledger on the shipped configuration,
// the record commands installed, modal windows driven by a script of steps and message boxes
// captured (answered from a queue).
#include "accounts/accounts_fixture.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "records/commands/doc_commands.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"
#include "records/records_links.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace cmdtest {

// The entries of a menu as drawn: greyed ones as "~id", hidden ones left out.
inline QString MenuEntries(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions())
        if (!a->isSeparator() && a->isVisible())
            out << (a->isEnabled() ? QString() : QStringLiteral("~")) + QString::number(a->data().toLongLong());
    return out.join(u' ');
}

// A right-button press on the pane; while its menu shows, its entries are read and the entry of the
// id is clicked (none: the menu is closed). The entries, or "no menu".
inline QString RightClick(QWidget* pane, long choose = 0) {
    QString shown = QStringLiteral("no menu");
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        shown = MenuEntries(*menu);
        for (QAction* a : menu->actions())
            if (choose && !a->isSeparator() && a->data().toLongLong() == choose)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        // A greyed entry keeps the menu open: the user closes it.
        if (menu->isVisible()) menu->close();
    });
    auto* area = qobject_cast<QAbstractScrollArea*>(pane);
    QWidget* target = area ? area->viewport() : pane;
    const QPoint at(4, 4);
    QContextMenuEvent press(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &press);
    QApplication::processEvents();
    return shown;
}

class CommandsTest : public listtest::ListTest {
protected:
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
    apptest::DialogScript script;

    void SetUp() override {
        ListTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlDoc::InstallDocCommands();
        mdlLinks::Records().runModal = [this](QDialog& d) { script.run(d); };
    }

    // Makes the record's row the current and only selected one.
    static void selectRecords(frmDocument& w, const QList<qint64>& ids) { ListTest::selectRecords(w, ids, true); }
    static void click(QToolBar* bar, const char* key) {
        QAction* a = frmDocument::Button(bar, QString::fromLatin1(key));
        ASSERT_TRUE(a) << key;
        a->trigger();
    }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return conn().Scalar(sql, values); }
    int count(const QString& table) { return scalar(QStringLiteral("Select Count(*) From ") + table).toInt(); }
    // Whether a message box said something containing the text.
    bool said(const QString& part) const {
        for (const auto& m : boxes.Messages())
            if (m.prompt.contains(part)) return true;
        return false;
    }
    QString allSaid() const {
        QStringList out;
        for (const auto& m : boxes.Messages()) out << m.prompt;
        return out.join(QStringLiteral(" | "));
    }
};

} // namespace cmdtest
