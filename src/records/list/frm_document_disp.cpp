// The display set-up of the list window: saved options, grids, toolbars by mode, the query field
// list, the group tree with the group chosen last, the placement and the panes.
#include "records/list/frm_document.h"

#include "app/pane_sizes.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "app/sys_parms.h"
#include "app/toolbar_keys.h"
#include "app/window_placement.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/data_scope.h"
#include "data/grid_apply.h"
#include "data/grid_oper_cols.h"
#include "data/grid_value_lists.h"
#include "data/grid_source.h"
#include "data/tree_index.h"
#include "forms/combo_loaders.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "records/list/doc_helpers.h"
#include "records/list/list_display.h"
#include "security/perm_check.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <cmath>
#include <utility>

namespace {

// Every step of the set-up on its own: a failing one tells its error and the next one runs.
template <class F> void dispStep(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        MsgBox(QString::fromUtf8(e.what()), vbExclamation);
    }
}

QSet<QString> cryptKeysOf(const QString& list) {
    QSet<QString> keys;
    const QStringList parts = list.split(QLatin1Char('|'));
    // Every piece but the last, longer than one character, names a column.
    for (int i = 0; i + 1 < parts.size(); ++i)
        if (parts[i].size() > 1) keys.insert(parts[i].toLower());
    return keys;
}

} // namespace

void frmDocument::InitDispFrame() {
    const QString gt = QString::number(mGridType);
    dispStep([&] { cmdReadCard->hide(); });
    dispStep([&] {
        if (gSession.ShowDebug == 1) mdlSoftParm::InitSoftParm();
    });
    dispStep([&] { setWindowTitle(mCaption); });
    dispStep([&] {
        CryptFieldList = mdlSystem::GetParmValueKept(QStringLiteral("fieldcrypt") + gt, QString()).toString();
        mCryptKeys = cryptKeysOf(CryptFieldList);
    });
    restoreSavedOptions();
    dispStep([&] {
        if (mMsgID == 0) mMsgID = 1133;
    });
    // The window's place before it is first painted: it never moves after.
    dispStep([&] {
        TabNav->setCurrentIndex(0);
        // The second form keeps its navigation strip's tabs out of sight.
        if (FormName() == QLatin1String("dlgCustomer")) TabNav->tabBar()->hide();
    });
    dispStep([&] {
        // The top toolbars of the main window's list are the main window's own.
        if ((FormName() == QLatin1String("frmDocument") && mShowToolBarTop != 1) || mHideToolBarTop == 1)
            elcTop->hide();
    });
    dispStep(
        [&] { mdlReg::LoadFormPosEx(*this, mParentForm ? gt + mdlReg::FormName(*mParentForm) : gt, false); });
}

void frmDocument::InitDispGrids() {
    // Columns and rows may be sized by the user; a header click sorts the page by its column.
    dispStep([&] {
        grdPage->SetAllowUserResizing(3);
        grdPage->SetExplorerBar(5);
    });
    dispStep([&] {
        mdlGridEx::GridApplyDisp(grdPage, int(mGridType), true, int(mMsgID));
        mdlGridEx::GridApplyDisp(grdSum, int(mGridType), false, int(mMsgID));
        grdSum->SetFixedRows(0);
        grdSum->SetRows(1);
    });
    dispStep([&] {
        if (mAuthBatch == 1) mdlGridEx::GridAddAuthCols(grdPage, int(mAuthState));
    });
    dispStep([&] {
        if (mGridType == 6042 || mGridType == 6045) mdlGridEx::GridAddOperExecCol(grdPage);
        if (mGridType == 4247 || mGridType == 4251) mdlGridEx::GridAddOperCostCol(grdPage);
    });
    dispStep([&] { mdlGridEx::InitGridComboList(grdPage, int(mGridType), false); });
    dispStep([&] {
        if (mShowTree == 1) grdPage->SetOutlineBar(1);
    });
    dispStep([&] { grdSum->SetFrozenCols(grdPage->FrozenCols()); });
    dispStep([&] {
        PicGridType = 1002;
        mdlGridEx::GridApplyDisp(grdPropPic, 1002, true, 0);
    });
}

void frmDocument::InitDispBars() {
    dispStep([&] {
        mdlSystem::InitModuleToolbar(int(mGridType), tbrTop[0], tbrTop[1]);
        // The kind's own key answers a click as the window's other buttons do.
        if (QAction* a = Button(tbrTop[0], QStringLiteral("ZCJT")))
            connect(a, &QAction::triggered, this,
                    [this] { ToolButtonClick(tbrTop[0], QStringLiteral("ZCJT")); });
    });
    dispStep([&] {
        for (QToolBar* bar :
             {tbrTop[0], tbrTop[1], tbrTop[2], tbrTop[3], tbrGroup, tbrPropEx, tbrProp, tbrTab, tbrPage})
            mdlSystem::InitToolbarIcons(bar);
    });
    dispStep([&] {
        if (QAction* a = Button(tbrTop[2], QStringLiteral("FindProjIO"))) a->setVisible(mGridType == 6020);
    });
}

void frmDocument::InitDispQuery() {
    const QString gt = QString::number(mGridType);
    dispStep([&] {
        QString regName;
        mdlControl::LoadComboListBySql(*cmbField, gDbSys.get(),
                                       QStringLiteral("Select * From GridDisp Where GridType=") + gt +
                                           QStringLiteral("  And SQLFlag = 1    Order By OrderNo"),
                                       QStringLiteral("Caption"), regName, true);
        const long saved = mdlDoc::ReadListOptions(FormName(), mGridType, mSoftID).fieldIndex;
        // A position of -1 leaves no field chosen.
        if (saved < cmbField->count()) cmbField->setCurrentIndex(int(saved));
        cmbField_Click();
    });
    dispStep([&] {
        dtpStart[0]->setDate(QDate::currentDate().addDays(-365));
        dtpEnd[0]->setDate(QDate::currentDate());
    });
    dispStep([&] {
        if (mHideTreeGroup == 1) {
            SqlUnion = 0;
            chkSqlUnion->setChecked(false);
        }
    });
    dispStep([&] {
        if (QAction* a = Button(tbrTop[1], QStringLiteral("Design"))) a->setVisible(false);
        if (QAction* a = Button(tbrPropEx, QStringLiteral("Design"))) a->setVisible(false);
    });
    dispStep([&] { applyModeRules(); });
    dispStep([&] {
        if (mParentForm && mGridType == 5114)
            grdPage->setToolTip(QStringLiteral("双击资产记录，自动添加到附属资产列表中"));
    });
    dispStep([&] {
        QAction* preview = Button(tbrTop[0], QStringLiteral("PrintPreview"));
        cmbField->setVisible(preview && preview->isVisible());
    });
    InitDftRptList();
    // The panes' sizes once the toolbars in them have their buttons.
    dispStep([&] {
        ApplyPaneLayout();
        ApplyLeftPaneLayout(0);
    });
    dispStep([&] {
        if (FormName() != QLatin1String("frmDocument")) mdlControl::SetPaneSize(*elcRight[0], 2, 0);
    });
}

void frmDocument::InitDispGroups() {
    if (!mShowNav) return;
    dispStep([&] { mdlIndex::SetTreeTable(treeGroup, mstrTableGroup); });
    dispStep([&] { loadGroupTree(); });
    dispStep([&] { restoreGroup(); });
    dispStep([&] { LoadNavigate(); });
}

void frmDocument::restoreSavedOptions() {
    const QString form = FormName();
    // A saved option that is no number fails its step: the option and those after it in the step
    // keep what they held.
    const auto saved = [](const QString& key, long dft) {
        bool ok = false;
        const double v = mdlReg::GetRegSetting(key, qlonglong(dft)).toString().trimmed().toDouble(&ok);
        if (!ok) throw vb::VbError(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配"));
        return long(std::llround(v));
    };
    dispStep([&] {
        ShowSum = saved(form + QStringLiteral("chkShowSum"), 0);
        ShowPropSum = saved(form + QStringLiteral("chkShowPropSum"), 0);
        SqlUnion = saved(form + QStringLiteral("chkSqlUnion"), 0);
        GridCollapsed = saved(QStringLiteral("GridCollapsed") + QString::number(mGridType), 0);
        mPageSize = int(saved(form + QStringLiteral("PageSize"), 600));
        txtPageSize->setText(QString::number(mPageSize));
    });
    dispStep([&] {
        if (!mdlDoc::IsTreeTable(mTableName)) mShowTree = 0;
    });
    dispStep([&] {
        chkShowSum->setChecked(ShowSum != 0);
        chkShowPropSum->setChecked(ShowPropSum != 0);
        chkSqlUnion->setChecked(SqlUnion != 0);
        ShowSelGroup = saved(form + QString::number(mSoftID) + QStringLiteral("chkShowSelGroup"), 0);
        chkShowSelGroup->setChecked(ShowSelGroup != 0);
        SelType = saved(form + QStringLiteral("chkSelType"), 1);
        chkSelType->setChecked(SelType != 0);
    });
}

void frmDocument::applyModeRules() {
    mdlDoc::ApplyListModeRules({tbrTop[0], tbrTop[1], tbrPropEx}, mAuthState, mAuthBatch, mBrowState);
}

void frmDocument::loadGroupTree() {
    if (mHideTreeGroup == 1 || mstrTableGroup.isEmpty() || !DocConn) return;
    mGroupFilter = mdlSystem::GetGroupFilter(mstrTableGroup, QStringLiteral("ID"), 0, int(mMsgID), 1);
    bool showCode = false;
    QString condition = mGroupFilter;
    // Under the root "所有": it shows every record, and new top-level groups are added below it.
    mdlIndex::LoadGroupIndex(treeGroup, *DocConn, showCode, condition);
    mdlIndex::ExpandNode(treeGroup);
    mGroupChildrenRead = false;
    readGroupChildren();
    mCurGroupIndex = mdlDoc::ReadListOptions(FormName(), mGridType, mSoftID).curGroupIndex;
}

void frmDocument::readGroupChildren() {
    mGroupChildrenQueued = false;
    if (!DocConn || mstrTableGroup.isEmpty()) return;
    const int asked = ++mGroupChildrenAsked;
    QPointer<frmDocument> self(this);
    mdlGridEx::QueryRows::ReadAll(*DocConn, QStringLiteral("Select ID,ParentID From ") + mstrTableGroup,
                                  [self, asked](QVector<QVector<QVariant>> rows) {
                                      if (!self || self->mGroupChildrenAsked != asked) return;
                                      QHash<qint64, QList<qint64>> children;
                                      for (const auto& r : rows)
                                          if (r.size() >= 2) children[r[1].toLongLong()] << r[0].toLongLong();
                                      self->mGroupChildren = std::move(children);
                                      self->mGroupChildrenRead = true;
                                  });
}

bool frmDocument::opensOnAllRecords() const {
    // Asked to load at once, with no group tree, or the root (or none) chosen last, restoreGroup
    // opens every record; a group chosen last, or the group with ID 2 when nothing was saved, may
    // open its own list instead, which is known only once the tree is there.
    if (mLoadAll != 1) return false;
    return mHideTreeGroup == 1 || mstrTableGroup.isEmpty() || !DocConn ||
           mdlDoc::ReadListOptions(FormName(), mGridType, mSoftID).curGroupIndex <= 0;
}

void frmDocument::showOpeningList() {
    // The list started early goes on the grid with its columns, before the window's first paint,
    // which then shows its rows (a later turn took a second paint of the whole window to show them);
    // its count shows when it comes.
    if (!mStartedRows || !opensOnAllRecords()) return;
    mOpeningLoaded = true;
    LoadMainRSToGrid({}, 0);
}

void frmDocument::restoreGroup() {
    const bool shown = std::exchange(mOpeningLoaded, false); // its list is on the grid already
    const QString nodeKey = QString::number(mCurGroupIndex) + QLatin1Char('K');
    if (mdlIndex::NodeKeyExists(nodeKey, treeGroup)) {
        QTreeWidgetItem* node = mdlIndex::NodeByKey(treeGroup, nodeKey);
        {
            const QSignalBlocker block(treeGroup);
            treeGroup->setCurrentItem(node);
        }
        mCurGroupIndex = -1;
        QTreeWidgetItem* root = node;
        while (root->parent())
            root = root->parent();
        if (node->text(0) != root->text(0))
            treeGroup_NodeClick(node);
        else if (mLoadAll == 1 && !shown)
            LoadMainRSToGrid({}, 0);
        return;
    }
    // No group to restore: the list waits for a group, a navigation entry or a query, unless it is
    // asked to load at once.
    mCurGroupIndex = -1;
    if (mLoadAll == 1 && !shown) LoadMainRSToGrid({}, 0);
}
