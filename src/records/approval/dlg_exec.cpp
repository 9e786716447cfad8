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
constexpr int kTextMargin = 6; // pixels on each side of a button's text that still count as the button

bool isButtonKey(const QString& key) {
    return key.compare(QLatin1String("operpass"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("opernopass"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("operexec"), Qt::CaseInsensitive) == 0;
}

} // namespace

dlgExec::dlgExec(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgExec"));
    setWindowTitle(QStringLiteral("输入框"));
    grdPage = new vgrid::FlexGrid(this);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    grdPage->viewport()->setMouseTracking(true);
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
    mdlReg::LoadFormPosEx(*this, objectName() + QString::number(m_type));
    LoadEx(type, json);
}

void dlgExec::LoadEx(int type, const QString& json) {
    setWindowTitle(QStringLiteral("输入框"));
    if (type != 0) return;
    mdlGridEx::GridApplyDisp(grdPage, kListLayout);
    mdlGridEx::GridLoadJSON(grdPage, json);
    if (grdPage->ColIndex(QStringLiteral("operexec")) >= 0)
        mdlGridEx::GridAddOperExecCol(grdPage);
    else
        mdlGridEx::GridAddOperPassCols(grdPage);
}

bool dlgExec::buttonAt(const QPoint& pos, int* row, int* col) const {
    const QModelIndex idx = grdPage->indexAt(pos);
    if (!idx.isValid()) return false;
    const int r = idx.row(), c = idx.column();
    if (r < grdPage->FixedRows() || !isButtonKey(grdPage->ColKey(c))) return false;
    const QRect cell = grdPage->visualRect(idx);
    const int textEnd = cell.left() + kTextMargin * 2 +
                        QFontMetrics(grdPage->font()).horizontalAdvance(grdPage->TextMatrix(r, c));
    if (pos.x() > textEnd) return false;
    *row = r;
    *col = c;
    return true;
}

bool dlgExec::eventFilter(QObject* watched, QEvent* e) {
    if (watched != grdPage->viewport()) return QDialog::eventFilter(watched, e);
    if (e->type() == QEvent::MouseMove) {
        const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
        int r = 0, c = 0;
        if (buttonAt(pos, &r, &c)) {
            if (grdPage->viewport()->cursor().shape() != Qt::PointingHandCursor)
                grdPage->viewport()->setCursor(Qt::PointingHandCursor);
            // a cell's data "…#…#tip" carries its tooltip after the second "#"
            const QString data = grdPage->Cell(vgrid::CellSetting::Data, r, c).toString();
            const int first = data.indexOf(QLatin1Char('#'));
            const int second = first < 0 ? -1 : data.indexOf(QLatin1Char('#'), first + 1);
            if (second >= 0) grdPage->setToolTip(data.mid(second + 1));
        } else {
            if (grdPage->viewport()->cursor().shape() != Qt::ArrowCursor) grdPage->viewport()->unsetCursor();
            if (!grdPage->toolTip().isEmpty()) grdPage->setToolTip(QString());
        }
    } else if (e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        int r = 0, c = 0;
        const int result = grdPage->ColIndex(QStringLiteral("Result"));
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
    mdlReg::SaveFormPosEx(*this, objectName() + QString::number(m_type));
    QDialog::done(r);
}
