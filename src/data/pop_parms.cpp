#include "data/pop_parms.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_log.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/pop_place.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kGoodsGridType = 4;
enum Page { TextPage = 0, ListPage = 1, GoodsPage = 2 };

} // namespace

popParms::popParms(QWidget* parent) : PopWindow(parent) {
    setObjectName(QStringLiteral("popParms"));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    pages = new QStackedWidget(this);
    txtText = new QLineEdit(pages);
    txtText->setObjectName(QStringLiteral("txtText"));
    lstItems = new QListWidget(pages);
    lstItems->setObjectName(QStringLiteral("lstItems"));
    auto* split = new QSplitter(pages);
    tvwGroup = new QTreeWidget(split);
    tvwGroup->setObjectName(QStringLiteral("tvwGroup"));
    tvwGroup->setHeaderHidden(true);
    grdGoods = new vgrid::FlexGrid(split);
    grdGoods->setObjectName(QStringLiteral("grdGoods"));
    grdGoods->SetSelectionMode(vgrid::SelMode::ByRow);
    split->setStretchFactor(1, 3);
    pages->addWidget(txtText);
    pages->addWidget(lstItems);
    pages->addWidget(split);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdNull = new QPushButton(QStringLiteral("清空"), this);
    cmdNull->setObjectName(QStringLiteral("cmdNull"));
    cmdFind = new QPushButton(QStringLiteral("查找..."), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdNull);
    buttons->addWidget(cmdFind);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(lblTitle);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
    resize(420, 240);

    connect(cmdOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cancel(); });
    for (auto [button, answer] : {std::pair{cmdNull, QString()}, std::pair{cmdFind, QStringLiteral("Find")}})
        connect(button, &QPushButton::clicked, this, [this, answer] {
            ResultText = answer;
            m_fixedResult = true;
            confirm();
        });
    connect(lstItems, &QListWidget::itemDoubleClicked, this, [this] { confirm(); });
    connect(grdGoods, &vgrid::FlexGrid::DblClick, this, [this] {
        if (grdGoods->MouseRow() >= grdGoods->FixedRows()) confirm();
    });
    connect(tvwGroup, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && m_mode == 2) loadGoods(item->data(0, Qt::UserRole).toLongLong());
    });
}

void popParms::Init(const QString& title, const QString& text, int mode, vdb::Vollex11Conn* conn) {
    m_mode = mode;
    m_conn = conn;
    m_fixedResult = false;
    cmdNull->setVisible(mode == 2);
    cmdFind->setVisible(mode == 2);
    ModalResult = 2;
    ResultText = text;
    lblTitle->setText(title);
    if (mode == 1 || mode == 3) {
        pages->setCurrentIndex(ListPage);
        lstItems->clear();
        for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
            lstItems->addItem(part.trimmed());
        if (lstItems->count() > 0) lstItems->setCurrentRow(0);
        lstItems->setFocus();
    } else if (mode == 2) {
        pages->setCurrentIndex(GoodsPage);
        resize(720, 360);
        loadGroups(); // the whole catalogue first; the typed code becomes the current row
        const int codeCol = grdGoods->ColIndex(QStringLiteral("Code"));
        const int row =
            codeCol >= 0 && !text.isEmpty() ? grdGoods->FindRow(text, grdGoods->FixedRows(), codeCol) : -1;
        if (row >= 0) grdGoods->SetRow(row);
        grdGoods->setFocus();
    } else {
        pages->setCurrentIndex(TextPage);
        txtText->setText(text);
        txtText->selectAll();
        txtText->setFocus();
    }
}

void popParms::loadGroups() {
    tvwGroup->clear();
    auto* root = new QTreeWidgetItem(tvwGroup, {QStringLiteral("全部商品")});
    root->setData(0, Qt::UserRole, qint64(-1));
    if (!m_conn) return;
    vdb::RecordsetPtr rs = m_conn->OpenRecordset(QStringLiteral(
        "Select ID, ParentID, Name From Pub_CJGroup Where IsHide = 0 Order By ParentID, OrderNo, ID"));
    QHash<qint64, QTreeWidgetItem*> items{{0, root}};
    QList<std::pair<qint64, QTreeWidgetItem*>> waiting; // parent not read yet
    for (; rs && !rs->EOF_(); rs->MoveNext()) {
        const qint64 id = rs->Value(0).toLongLong(), parent = rs->Value(1).toLongLong();
        auto* item = new QTreeWidgetItem({rs->Value(2).toString()});
        item->setData(0, Qt::UserRole, id);
        items.insert(id, item);
        waiting.append({parent, item});
    }
    for (auto& [parent, item] : waiting)
        items.value(parent, root)->addChild(item);
    root->setExpanded(true);
    tvwGroup->setCurrentItem(root); // loads the goods
    if (grdGoods->Cols() <= 1) loadGoods(-1);
}

void popParms::loadGoods(qint64 groupId) {
    mdlGridEx::GridApplyDisp(grdGoods, kGoodsGridType);
    if (!m_conn) return;
    QString sql = QStringLiteral("Select * From Pub_CJB");
    if (groupId >= 0) sql += QStringLiteral(" Where GroupID = ") + QString::number(groupId);
    sql += QStringLiteral(" Order By Code");
    mdlGridEx::LoadGridBySQL(grdGoods, *m_conn, sql);
    if (grdGoods->Rows() > grdGoods->FixedRows()) grdGoods->SetRow(grdGoods->FixedRows());
}

bool popParms::takeResult() {
    if (m_fixedResult) return true;
    if (m_mode == 1 || m_mode == 3) {
        if (!lstItems->currentItem()) return false;
        ResultText = lstItems->currentItem()->text();
    } else if (m_mode == 2) {
        const int row = grdGoods->Row(), codeCol = grdGoods->ColIndex(QStringLiteral("Code"));
        if (row < grdGoods->FixedRows() || codeCol < 0) return false;
        ResultText = grdGoods->TextMatrix(row, codeCol);
    } else {
        ResultText = txtText->text();
    }
    return true;
}

namespace mdlGridEx {

bool ShowPopEditor(vgrid::FlexGrid* grid, const QString& key, const QString& title, QString& text, int mode) {
    try {
        const int col = grid->ColIndex(key);
        if (col < 0) vb::Err().Raise(vgrid::ErrBadIndex, QStringLiteral("列[%1]不存在").arg(key));
        grid->SetCol(col);
        popParms pop(mdlMainWnd::Owner());
        pop.Init(title, text, mode, gSession.DbConn.get());
        SetPopPos(grid, &pop);
        pop.exec();
        if (pop.ModalResult != 1) return false;
        text = pop.ResultText;
        return true;
    } catch (const vb::VbError& e) {
        mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlGridEx")),
                               QStringLiteral("ShowPopEditor"), QString(), e.Description());
        return false;
    }
}

} // namespace mdlGridEx
