#include "platform/grid/flex_types.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>

namespace vgrid {

bool DataType::IsNumeric(int type) {
    return type == Short || type == Long || type == Single || type == Double || type == Currency;
}

Qt::Alignment Align::ToQt(int code, bool numeric) {
    if (code < 0 || code > 8) code = numeric ? RightCenter : LeftCenter;
    static const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return h[code / 3] | v[code % 3];
}

QColor OleColorToQColor(quint32 ole) {
    if (ole & 0x80000000u) {
        const QPalette p = QApplication::palette();
        switch (ole & 0xFFu) {
        case 5:
            return p.color(QPalette::Base); // window background
        case 8:
            return p.color(QPalette::Text); // window text
        case 15:
            return p.color(QPalette::Button); // button face
        case 16:
            return p.color(QPalette::Dark); // button shadow
        case 18:
            return p.color(QPalette::ButtonText); // button text
        case 13:
            return p.color(QPalette::Highlight); // highlight
        case 14:
            return p.color(QPalette::HighlightedText);
        case 23:
            return p.color(QPalette::ToolTipText); // tooltip text
        case 24:
            return p.color(QPalette::ToolTipBase); // tooltip background
        default:
            return p.color(QPalette::Window);
        }
    }
    return QColor(int(ole & 0xFF), int((ole >> 8) & 0xFF), int((ole >> 16) & 0xFF));
}

quint32 QColorToOleColor(const QColor& c) {
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

// Key codes as the program's handlers know them.
int VirtualKey(const QKeyEvent* e) {
    const int k = e->key();
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return k & 0xFFFF;
    }
}

int ShiftState(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

} // namespace vgrid
