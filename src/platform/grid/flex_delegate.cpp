#include "platform/grid/flex_delegate.h"

#include "platform/grid/flex_grid.h"
#include <QApplication>

#include <QComboBox>
#include <algorithm>
#include <cmath>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QTableView>
#include <QToolButton>

namespace vgrid {

namespace {

// Read-only text with a "..." button: the button raises CellButtonClick.
class ButtonEditor : public QWidget {
public:
    explicit ButtonEditor(QWidget* parent) : QWidget(parent) {
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        edit = new QLineEdit(this);
        edit->setReadOnly(true);
        edit->setFrame(false);
        button = new QToolButton(this);
        button->setObjectName(QStringLiteral("CellButton"));
        button->setText(QStringLiteral("..."));
        lay->addWidget(edit, 1);
        lay->addWidget(button);
        setFocusProxy(edit);
    }
    QLineEdit* edit;
    QToolButton* button;
};

QPixmap ToPixmap(const QVariant& v, int height) {
    if (v.canConvert<QPixmap>() && v.userType() == QMetaType::QPixmap) return v.value<QPixmap>();
    if (v.userType() == QMetaType::QImage) return QPixmap::fromImage(v.value<QImage>());
    if (v.userType() == QMetaType::QIcon) return v.value<QIcon>().pixmap(height, height);
    return {};
}

} // namespace

QString FitCellText(const QString& text, const QFontMetrics& fm, int width, int* flags) {
    if (text.contains(u'\n') || fm.horizontalAdvance(text) <= width) return text;
    *flags = (*flags & ~int(Qt::AlignHorizontal_Mask)) | Qt::AlignLeft;
    return fm.elidedText(text, Qt::ElideRight, std::max(0, width));
}

namespace {
bool g_shortcuts = true;
} // namespace

void FlexDelegate::SetPaintShortcuts(bool on) {
    g_shortcuts = on;
}

bool CellTextFit::SurelyFits(const QString& text, const QFont& font, int width) {
    if (width <= 0 || text.size() > 64) return false;
    if (!m_known || !(font == m_font)) {
        m_font = font;
        m_known = true;
        m_advance.clear();
    }
    int sum = 0;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        const bool plain = (u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u < 0x300 && u != 0xad) ||
                           (u >= 0x3000 && u < 0x3040) || (u >= 0x4e00 && u < 0xa000) ||
                           (u >= 0xff01 && u < 0xff61);
        if (!plain) return false;
        auto it = m_advance.constFind(u);
        if (it == m_advance.cend())
            it = m_advance.insert(u, int(std::ceil(QFontMetricsF(m_font).horizontalAdvance(ch))) + 1);
        sum += *it;
        if (sum > width) return false;
    }
    return true;
}

FlexDelegate::FlexDelegate(FlexGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

int FlexDelegate::OutlineIndent(int row) const {
    return (m_grid->RowOutlineLevel(row) + 1) * kIndent;
}

// A cell without background, selection, focus, box or picture: the style's item panel draws
// nothing for most of a page's cells, and asking it cost a fifth of painting them. Whether it does
// is found once per look, by drawing it where nothing else is.
bool FlexDelegate::drawsNothing(const QStyleOptionViewItem& opt, QStyle* style) const {
    if (!g_shortcuts || opt.backgroundBrush.style() != Qt::NoBrush || !opt.text.isEmpty() || !opt.icon.isNull() ||
        (opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) ||
        opt.rect.isEmpty() || opt.rect.width() > 2000 || opt.rect.height() > 400)
        return false;
    const auto* proxy = qobject_cast<const QProxyStyle*>(style); // a style changed may reuse an address
    const qint64 look[] = {qint64(quintptr(style)), qint64(quintptr(proxy ? proxy->baseStyle() : nullptr)),
                           qint64(quintptr(opt.widget)), qint64(opt.state),
                           qint64(opt.features), opt.rect.width(), opt.rect.height(),
                           qint64(opt.palette.cacheKey()), opt.viewItemPosition, opt.showDecorationSelected,
                           opt.direction};
    const QByteArray key(reinterpret_cast<const char*>(look), sizeof look);
    const auto it = m_blank.constFind(key);
    if (it != m_blank.cend()) return *it;
    QImage probe(opt.rect.size(), QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    {
        QPainter q(&probe);
        q.translate(-opt.rect.topLeft());
        style->drawControl(QStyle::CE_ItemViewItem, &opt, &q, opt.widget);
    }
    bool blank = true;
    for (int y = 0; y < probe.height() && blank; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
        for (int x = 0; x < probe.width() && blank; ++x)
            blank = line[x] == 0;
    }
    if (m_blank.size() > 256) m_blank.clear();
    m_blank.insert(key, blank);
    return blank;
}

void FlexDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const int r = m_grid->GridRow(index), c = index.column();
    FlexModel* m = m_grid->Model();
    const bool outline = m_grid->OutlineBar() != 0 && c == m_grid->OutlineCol() && r >= m->fixedRows;
    const FlexModel::Cell* cell = m->CellAt(r, c);
    const QPixmap pic = cell && cell->x ? ToPixmap(cell->x->picture, opt.rect.height() - 2) : QPixmap();
    QRect textRect = opt.rect;
    if (outline) textRect.setLeft(textRect.left() + OutlineIndent(r));
    const int picAlign = cell && cell->x ? cell->x->pictureAlign : 0;
    if (!pic.isNull() && picAlign / 3 == 0) textRect.setLeft(textRect.left() + pic.width() + 2);
    if (!pic.isNull() && picAlign / 3 == 2) textRect.setRight(textRect.right() - pic.width() - 2);

    // Background, selection and check box over the whole cell; the text at its shifted place.
    const QString text = opt.text;
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : nullptr;
    if (style && !drawsNothing(opt, style)) style->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
    p->save();
    p->setFont(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    QPen pen(selected ? opt.palette.color(QPalette::HighlightedText) : opt.palette.color(QPalette::Text));
    const QVariant fg = index.data(Qt::ForegroundRole);
    if (fg.canConvert<QBrush>() && !selected) pen.setColor(fg.value<QBrush>().color());
    p->setPen(pen);
    int flags = int(opt.displayAlignment) | (m_grid->WordWrap() ? Qt::TextWordWrap : 0);
    const QRect inner = textRect.adjusted(3, 1, -3, -1);
    const QString shown = m_grid->WordWrap() || (g_shortcuts && m_fit.SurelyFits(text, opt.font, inner.width()))
                              ? text
                              : FitCellText(text, QFontMetrics(opt.font), inner.width(), &flags);
    p->drawText(inner, flags, shown);

    if (!pic.isNull()) {
        const int x = picAlign / 3 == 0   ? opt.rect.left() + (outline ? OutlineIndent(r) : 0) + 1
                      : picAlign / 3 == 1 ? opt.rect.center().x() - pic.width() / 2
                                          : opt.rect.right() - pic.width() - 1;
        const int y = opt.rect.center().y() - pic.height() / 2;
        p->drawPixmap(x, y, pic);
    }
    if (outline && m_grid->IsSubtotal(r)) {
        // Node box with + (collapsed) or -.
        const int left = opt.rect.left() + OutlineIndent(r) - kIndent;
        const QRect box(left + 3, opt.rect.center().y() - 4, 9, 9);
        p->setPen(opt.palette.color(QPalette::Dark));
        p->setBrush(opt.palette.base());
        p->drawRect(box);
        p->setPen(opt.palette.color(QPalette::Text));
        p->drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
        if (m_grid->IsCollapsed(r) == Collapse::Collapsed)
            p->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    }
    const auto* view = qobject_cast<const QTableView*>(opt.widget);
    const int lastRow = r + (view ? view->rowSpan(index.row(), c) : 1) - 1;
    if (r < m->fixedRows && lastRow == m->fixedRows - 1 && c == m->sortCol) {
        // Sort sign in the last header row.
        const int x = opt.rect.right() - 10, y = opt.rect.center().y();
        QPolygon tri;
        if (m->sortAscending)
            tri << QPoint(x, y + 3) << QPoint(x + 6, y + 3) << QPoint(x + 3, y - 3);
        else
            tri << QPoint(x, y - 3) << QPoint(x + 6, y - 3) << QPoint(x + 3, y + 3);
        p->setPen(Qt::NoPen);
        p->setBrush(opt.palette.color(QPalette::Text));
        p->drawPolygon(tri);
    }
    p->restore();
}

QWidget* FlexDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const {
    const int r = m_grid->GridRow(index), c = index.column();
    FlexModel* m = m_grid->Model();
    if (m->IsBooleanCell(r, c)) return nullptr; // ticked by click or space
    if (!m_grid->beginEdit(r, c)) return nullptr;
    const QString def = m_grid->m_cellComboList.isEmpty() ? m->ColAt(c).comboList : m_grid->m_cellComboList;
    const ComboList list = ComboList::Parse(def);
    QWidget* editor = nullptr;
    if (list.button) {
        auto* e = new ButtonEditor(parent);
        connect(e->button, &QToolButton::clicked, m_grid,
                [g = m_grid, r, c] { emit g->CellButtonClick(r, c); });
        editor = e;
    } else if (!list.items.isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("CellCombo"));
        combo->setEditable(list.editable);
        // Typed text is committed as typed, never added to the list as an entry without a value.
        combo->setInsertPolicy(QComboBox::NoInsert);
        for (const ComboList::Item& it : list.items)
            combo->addItem(it.text, it.hasData ? it.data : it.text);
        // Choosing from the list commits at once unless the handler keeps the editor open.
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this, combo, r, c](int i) {
            m_grid->m_comboIndex = i;
            m_grid->m_comboData = combo->itemData(i).toString();
            bool finish = true;
            emit m_grid->ComboCloseUp(r, c, finish);
            if (finish) {
                emit const_cast<FlexDelegate*>(this)->commitData(combo);
                emit const_cast<FlexDelegate*>(this)->closeEditor(combo);
            }
        });
        editor = combo;
    } else {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("CellEdit"));
        e->setFrame(false);
        editor = e;
    }
    m_grid->m_editor = editor;
    return editor;
}

void FlexDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = m_grid->Model()->Text(m_grid->GridRow(index), index.column());
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        e->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A cell shows either an entry's value or its text (a coded cell shown by its name).
        int i = combo->findData(text);
        if (i < 0) i = combo->findText(text);
        if (i >= 0)
            combo->setCurrentIndex(i);
        else if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(-1);
        // As in a plain text cell, what is typed replaces the cell's text rather than following it.
        if (QLineEdit* line = combo->lineEdit()) line->selectAll();
    } else if (auto* b = dynamic_cast<ButtonEditor*>(editor)) {
        b->edit->setText(m_grid->Model()->DisplayText(m_grid->GridRow(index), index.column()));
    }
}

void FlexDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    QString text;
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        text = e->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const int i = combo->currentIndex();
        if (combo->isEditable() && (i < 0 || combo->currentText() != combo->itemText(i)))
            text = combo->currentText();
        else if (i >= 0)
            text = combo->itemData(i).toString();
        else
            return;
    } else {
        return; // a button cell is written by its CellButtonClick handler
    }
    m_grid->commitEdit(m_grid->GridRow(index), index.column(), text);
}

// Enter in a text cell ends the edit at once rather than after the events already waiting: keys typed
// fast behind it (its own release, which moves the cell cursor, then the next cell's text) arrive
// before a deferred end would run, and would land in the old editor or in the old cell.
bool FlexDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* editor = qobject_cast<QLineEdit*>(object);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && editor && editor == m_grid->m_editor) {
            const QPointer<QLineEdit> open(editor);
            const bool hadFocus = editor->hasFocus();
            emit commitData(editor);
            // The cell's handler may have ended the edit itself.
            if (open && open.data() == m_grid->m_editor.data()) emit closeEditor(editor, SubmitModelCache);
            // The keys that follow go to the grid, also where the closing editor took the focus along.
            if (hadFocus && !QApplication::focusWidget() && m_grid->isVisible()) m_grid->setFocus();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void FlexDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QRect r = option.rect;
    if (m_grid->OutlineBar() != 0 && index.column() == m_grid->OutlineCol())
        r.setLeft(r.left() + OutlineIndent(m_grid->GridRow(index)));
    editor->setGeometry(r);
}

} // namespace vgrid
