/*
 * Shows the items of one JSON text in a grid, lets the user mark them as passed or not, and turns
 * the marks into one result. Init picks the mode, restores the window's place and loads the grid;
 * after that the event filter on the viewport writes the clicked button's text into the row's
 * Result cell. The grid alone holds the marks until OK, when cmdOK_Click reads them into mResutlt
 * and mObjRet. Call Init before showing the dialog, since the constructor leaves the grid without
 * layout or items.
 */
#include "records/approval/dlg_exec.h"
#include "app/window_placement.h"
#include "data/grid_apply.h"
#include "data/grid_oper_cols.h"
#include "platform/grid/flex_grid.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

constexpr int kListLayout = 199;
} // namespace

dlgExec::dlgExec(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgExec"));
    setWindowTitle(QStringLiteral("输入框"));
    grdPage = new vgrid::FlexGrid(this);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    grdPage->viewport()->setMouseTracking(true);
    // Mouse events of a scroll area go to its viewport, so the filter sits there; without
    // tracking, moves would arrive only while a button is held.
    grdPage->viewport()->installEventFilter(this);
    cmdOK = new QPushButton(QStringLiteral("确  定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("取  消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdPage);
    layout->addLayout(buttons);
    resize(640, 420);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        mRet = 2;
        reject();
    });
}

void dlgExec::Init(int type, const QString& json) {
    m_type = type;
    // The type is part of the key, and done saves under the same key, so m_type must be set before
    // this call.
    mdlReg::LoadFormPosEx(*this, objectName() + QString::number(m_type));
    LoadEx(type, json);
}

void dlgExec::LoadEx(int type, const QString& json) {
    setWindowTitle(QStringLiteral("输入框"));
    if (type != 0) return;
    mdlGridEx::GridApplyDisp(grdPage, kListLayout);
    mdlGridEx::GridLoadJSON(grdPage, json);
    // The loaded columns decide the buttons: with an "operexec" column there is one execute
    // column, otherwise the pass and no-pass pair.
    if (grdPage->ColIndex(QStringLiteral("operexec")) >= 0)
        mdlGridEx::GridAddOperExecCol(grdPage);
    else
        mdlGridEx::GridAddOperPassCols(grdPage);
}

bool dlgExec::buttonAt(const QPoint& pos, int* row, int* col) const {
    static const QStringList keys{QStringLiteral("operpass"), QStringLiteral("opernopass"),
                                  QStringLiteral("operexec")};
    return mdlGridEx::OperLinkAt(grdPage, pos, keys, row, col);
}

bool dlgExec::eventFilter(QObject* watched, QEvent* e) {
    if (watched != grdPage->viewport()) return QDialog::eventFilter(watched, e);
    if (e->type() == QEvent::MouseMove) {
        const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
        int r = 0, c = 0;
        if (buttonAt(pos, &r, &c)) {
            if (grdPage->viewport()->cursor().shape() != Qt::PointingHandCursor)
                grdPage->viewport()->setCursor(Qt::PointingHandCursor);
            if (const auto tip = mdlGridEx::OperLinkTip(grdPage, r, c)) grdPage->setToolTip(*tip);
        } else {
            if (grdPage->viewport()->cursor().shape() != Qt::ArrowCursor) grdPage->viewport()->unsetCursor();
            if (!grdPage->toolTip().isEmpty()) grdPage->setToolTip(QString());
        }
    } else if (e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        int r = 0, c = 0;
        const int result = grdPage->ColIndex(QStringLiteral("Result"));
        // Without a Result column a click changes nothing. The event still goes on to the base
        // class afterwards.
        if (me->button() == Qt::LeftButton && result >= 0 && buttonAt(me->position().toPoint(), &r, &c))
            grdPage->SetTextMatrix(r, result, grdPage->TextMatrix(r, c));
    }
    return QDialog::eventFilter(watched, e);
}

void dlgExec::cmdOK_Click() {
    mRet = 1;
    mObjRet.clear();
    const QString json = mdlGridEx::GridToJSON(grdPage);
    const int result = grdPage->ColIndex(QStringLiteral("Result"));
    const int name = grdPage->ColIndex(QStringLiteral("Name"));
    QString noPass;
    // Rows marked 通过, 不通过 and blank, named A, B and C, give "B C " and the result 不通过. A grid
    // without item rows counts as passed; one without a Result column has every row as not passed.
    for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r)
        if (result < 0 || grdPage->TextMatrix(r, result) != QStringLiteral("通过"))
            noPass += (name >= 0 ? grdPage->TextMatrix(r, name) : QString()) + QLatin1Char(' ');
    mResutlt = noPass.isEmpty() ? QStringLiteral("通过") : QStringLiteral("不通过");
    mObjRet.insert(QStringLiteral("Result"), mResutlt);
    mObjRet.insert(QStringLiteral("NoPass"), noPass);
    mObjRet.insert(QStringLiteral("JsonGrid"), json);
    accept();
}

void dlgExec::done(int r) {
    // Both accept and reject end here, so the window's place is kept after Cancel too.
    mdlReg::SaveFormPosEx(*this, objectName() + QString::number(m_type));
    QDialog::done(r);
}
