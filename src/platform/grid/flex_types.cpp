/*
 * Translates between the grid's numeric codes and Qt's own values for alignments, colours, keys
 * and modifier states. The functions keep no state between calls; the one outside input is the
 * application palette, read afresh for each system colour, so a changed palette shows at the next
 * call. Codes out of range end in a default value rather than an error.
 */
#include "platform/grid/flex_types.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <cstring>

namespace vgrid {

bool DataType::IsNumeric(int type) {
    return type == Short || type == Long || type == Single || type == Double || type == Currency;
}

Qt::Alignment Align::ToQt(int code, bool numeric) {
    // Codes outside 0 to 8, General included, become right centre for numbers and left centre for
    // the rest; without this step the table lookups below would run past their ends. Code 7 gives
    // h[2] and v[1]: right, vertically centred.
    if (code < 0 || code > 8) code = numeric ? RightCenter : LeftCenter;
    static const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return h[code / 3] | v[code % 3];
}

QColor OleColorToQColor(quint32 ole) {
    // With the high bit set, the low byte picks a colour role from the palette; an index without a
    // case gets the window colour.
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
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(int(ole & 0xFF), int((ole >> 8) & 0xFF), int((ole >> 16) & 0xFF));
}

// The high bit is never set, so a system colour converted to Qt and back returns as a plain
// colour. Alpha is dropped.
quint32 QColorToOleColor(const QColor& c) {
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

// Key codes as the program's handlers know them. Qt codes a punctuation key by its character and a
// key without one above 0x01000000: either, cut short, would read as another key ('-' as Insert, '.'
// as Delete, '(' as Down, Caps Lock as Home). They get the codes of the keys that type them on a US
// keyboard; a key without a code of its own gets 255, which no handler takes for another.
int VirtualKey(const QKeyEvent* e) {
    const int k = e->key();
    // Qt's digit and letter codes are the ASCII characters, which the virtual keys share. Keypad
    // digits leave here too, with the same codes as the top row.
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
    // Must run before the shifted digits: the keypad '*' is 106 here but would match there as the
    // 8 key.
    if (e->modifiers() & Qt::KeypadModifier) {
        switch (k) {
        case Qt::Key_Asterisk:
            return 106;
        case Qt::Key_Plus:
            return 107;
        case Qt::Key_Minus:
            return 109;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return 110;
        case Qt::Key_Slash:
            return 111;
        default:
            break;
        }
    }
    // The shifted digit keys: ! @ # $ % ^ & * ( ) on 1 to 0.
    static constexpr char kShiftedDigits[] = ")!@#$%^&*(";
    // The range test keeps strchr from cutting a large Qt code down to a char, and zero from
    // matching the string's terminator. The position is the digit: '(' sits at 9 and gives Key_0 +
    // 9, which is 57.
    if (k > 0 && k < 0x80)
        if (const char* at = std::strchr(kShiftedDigits, k); at && *at)
            return Qt::Key_0 + int(at - kShiftedDigits);
    switch (k) {
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 222;
    case Qt::Key_Clear:
        return 12;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Print:
        return 44;
    case Qt::Key_Help:
        return 47;
    case Qt::Key_Super_L:
        return 91;
    case Qt::Key_Super_R:
        return 92;
    case Qt::Key_Menu:
        return 93;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    case Qt::Key_Backspace:
        return 8;
    // Qt reports Shift+Tab as Key_Backtab; both give 9, and the Shift shows only in ShiftState().
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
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
        // Characters from 0x80 to 0xFFFF pass unchanged; special Qt codes without a case above end
        // as 255.
        return k >= 0x80 && k <= 0xFFFF ? k : 255;
    }
}

// The bits add up: Ctrl with Shift gives 3. Other modifiers, such as the keypad flag, are ignored.
int ShiftState(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

} // namespace vgrid
