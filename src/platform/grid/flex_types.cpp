#include "platform/grid/flex_types.h"

#include <QApplication>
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

} // namespace vgrid
