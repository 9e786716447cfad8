/*
 * Changes the look of the application through Qt's style, palette, style sheet and font.
 * ApplySavedSkin lists the skins of the saved type, finds the saved colour and size among their
 * schemes and hands the match to LoadSkin, which applies it or restores the original look. That
 * original is captured once, before the first change, and each skin is built from it and not from
 * the previous skin. CommandBarsStyleSheet stands apart and just returns style text for tool and
 * menu bars.
 */
#include "skins.h"

#include "app/ui_setup.h"
#include "app/user_settings.h"
#include "core/app_info.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>

namespace mdlSkin {

// The saved SkinFile setting is an index into this list. ApplySavedSkin replaces the whole list,
// which invalidates pointers to its entries.
std::vector<SkinInfo> gSkinList;

namespace {

// Marks a path that names a Qt style instead of a file; LoadSkin strips it to get the style key.
const QString kStylePrefix = QStringLiteral("style:");

struct Original {
    bool saved = false;
    QString style;
    QPalette palette;
    QFont font;
};

// Captures the look on the first call made while an application object exists; before that it
// returns empty values and tries again next time. It must run before anything is changed, or a
// skinned look would be kept as the original.
Original& original() {
    static Original o;
    if (!o.saved && qApp) {
        o.saved = true;
        o.style = mdlUiSetup::StyleName();
        o.palette = QApplication::palette();
        o.font = QApplication::font();
    }
    return o;
}

// Bit flags that LoadSkin reads: 1 sets the font size, 4 the palette, and either 2 or 4 the style
// sheet. All three are on at first.
int& options() {
    static int value = 1 | 2 | 4;
    return value;
}

QString& loadedName() {
    static QString name;
    return name;
}
QString& loadedDefinition() {
    static QString definition;
    return definition;
}

std::vector<ColorScheme> schemesOf(const QString& text) {
    std::vector<ColorScheme> out;
    static const QRegularExpression header(QStringLiteral("^\\s*/\\*\\s*schemes:([^*]*)\\*/"));
    const QRegularExpressionMatch m = header.match(text);
    if (m.hasMatch()) {
        for (const QString& item : m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList parts = item.split(QLatin1Char('/'));
            if (parts.size() == 2) out.push_back({parts[0], parts[1], item});
        }
    }
    if (out.empty())
        out.push_back(
            {QStringLiteral("Blue"), QStringLiteral("NormalSize"), QStringLiteral("Blue/NormalSize")});
    return out;
}

std::vector<ColorScheme> standardSchemes() {
    std::vector<ColorScheme> out;
    for (const char* color : {"Blue", "Olive", "Metallic"})
        for (const char* size : {"NormalSize", "MiddleSize", "LargeSize"})
            out.push_back({QString::fromLatin1(color), QString::fromLatin1(size),
                           QStringLiteral("%1/%2").arg(QLatin1String(color), QLatin1String(size))});
    return out;
}

// Starts from the original palette, so roles not set here keep their colours and accents do not
// mix when skins change.
QPalette paletteFor(const QColor& accent) {
    QPalette p = original().palette;
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Window, accent.lighter(185));
    p.setColor(QPalette::Button, accent.lighter(175));
    p.setColor(QPalette::Link, accent.darker(130));
    return p;
}

} // namespace

// Matches the key without regard to case. An unlisted style is named by its position, so an
// unknown third one becomes 系统风格3.
QString StyleDisplayName(const QString& key, int position) {
    static const std::pair<const char*, const char16_t*> names[] = {
        {"fusion", u"现代风格"},   {"windows", u"经典风格"}, {"windowsvista", u"视窗风格"},
        {"macos", u"苹果风格"},    {"gtk", u"桌面风格"},     {"gtk2", u"桌面风格"},
        {"breeze", u"微风风格"},   {"oxygen", u"氧气风格"},
    };
    for (const auto& [style, name] : names)
        if (key.compare(QLatin1String(style), Qt::CaseInsensitive) == 0) return QString::fromUtf16(name);
    return QStringLiteral("系统风格%1").arg(position);
}

// Type 0 reads the sheets of the Skin folder, type 1 lists Qt's styles, and other types give an
// empty list. Files are sorted by name because the settings remember a skin by position.
std::vector<SkinInfo> EnumerateSkinDirectory(int skinType) {
    std::vector<SkinInfo> list;
    if (skinType == 0) {
        const QDir dir(mdlApp::PathJoin(mdlApp::AppPath(), QStringLiteral("Skin")));
        for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.qss")}, QDir::Files, QDir::Name)) {
            QFile f(fi.absoluteFilePath());
            if (!f.open(QIODevice::ReadOnly)) continue;
            list.push_back(
                {fi.completeBaseName(), fi.absoluteFilePath(), schemesOf(QString::fromUtf8(f.readAll()))});
        }
    } else if (skinType == 1) {
        int n = 0;
        for (const QString& key : QStyleFactory::keys())
            list.push_back({StyleDisplayName(key, ++n), kStylePrefix + key, standardSchemes()});
    }
    return list;
}

int ApplyOptions() {
    return options();
}
void SetApplyOptions(int value) {
    options() = value;
}

QColor AccentColor(const QString& colorName) {
    if (colorName == QLatin1String("Olive")) return QColor(0x8f, 0x9e, 0x55);
    if (colorName == QLatin1String("Metallic")) return QColor(0x7d, 0x8b, 0x99);
    return QColor(0x38, 0x74, 0xd8);
}

double FontPointSize(const QString& fontSizeName) {
    if (fontSizeName == QLatin1String("MiddleSize")) return 10.5;
    if (fontSizeName == QLatin1String("LargeSize")) return 12;
    return 9;
}

// Applies one scheme of a skin. A null skin or a definition the skin does not have restores the
// original look and clears the loaded names.
void LoadSkin(const SkinInfo* skin, const QString& definition) {
    Original& o = original();
    const ColorScheme* scheme = nullptr;
    // There is no break, so the last scheme with this definition is taken.
    if (skin)
        for (const ColorScheme& s : skin->schemes)
            if (s.definition == definition) scheme = &s;
    if (!skin || !scheme) {
        qApp->setStyleSheet(QString());
        if (!o.style.isEmpty() && mdlUiSetup::StyleName() != o.style) mdlUiSetup::UseStyle(o.style);
        QApplication::setPalette(o.palette);
        QApplication::setFont(o.font);
        loadedName().clear();
        loadedDefinition().clear();
        return;
    }
    const QColor accent = AccentColor(scheme->colorName);
    QString sheet;
    if (skin->path.startsWith(kStylePrefix)) {
        mdlUiSetup::UseStyle(skin->path.mid(kStylePrefix.size()));
    } else {
        QFile f(skin->path);
        if (f.open(QIODevice::ReadOnly)) sheet = QString::fromUtf8(f.readAll());
        // A sheet file can use these three placeholders, so one file serves each of its colour
        // schemes.
        sheet.replace(QStringLiteral("@accent@"), accent.name())
            .replace(QStringLiteral("@light@"), accent.lighter(185).name())
            .replace(QStringLiteral("@dark@"), accent.darker(150).name());
    }
    const int opts = options();
    QApplication::setPalette((opts & 4) ? paletteFor(accent) : o.palette);
    qApp->setStyleSheet((opts & 4) || (opts & 2) ? sheet : QString());
    // Starts from the original font each time, so sizes do not carry over between skins and the
    // original size returns when bit 1 is off.
    QFont font = o.font;
    if (opts & 1) font.setPointSizeF(FontPointSize(scheme->fontSizeName));
    QApplication::setFont(font);
    loadedName() = skin->displayName;
    loadedDefinition() = definition;
}

QString LoadedSkin() {
    return loadedName();
}
QString LoadedDefinition() {
    return loadedDefinition();
}

void ApplySavedSkin(QWidget&) {
    // Any type other than 0 or 1 is stored as 2, meaning no skin, and the original look is
    // restored.
    if (gSettings.SkinType != 0 && gSettings.SkinType != 1) {
        gSettings.SkinType = 2;
        LoadSkin(nullptr, QString());
        return;
    }
    gSkinList = EnumerateSkinDirectory(gSettings.SkinType);
    const SkinInfo* found = nullptr;
    QString definition;
    // A saved index can be out of range if the folder or the set of styles has changed; found then
    // stays null and LoadSkin restores the original look.
    if (gSettings.SkinFile >= 0 && gSettings.SkinFile < int(gSkinList.size())) {
        const SkinInfo& skin = gSkinList[size_t(gSettings.SkinFile)];
        // The later of two equal schemes wins, as loading each in turn would leave it.
        for (const ColorScheme& s : skin.schemes)
            if (s.colorName == gSettings.SkinColor && s.fontSizeName == gSettings.SkinFontSize) {
                found = &skin;
                definition = s.definition;
            }
    }
    // Turns the font size bit on and leaves the other bits as they were.
    SetApplyOptions(ApplyOptions() | 1);
    LoadSkin(found, definition);
}

QString CommandBarsStyleSheet(int theme, int colorTheme) {
    QColor accent;
    switch (colorTheme) {
    case 1:
        accent = AccentColor(QStringLiteral("Blue"));
        break;
    case 2:
        accent = AccentColor(QStringLiteral("Olive"));
        break;
    case 3:
        accent = AccentColor(QStringLiteral("Metallic"));
        break;
    default:
        // Theme 4 has a grey-blue accent of its own, used when no colour theme from 1 to 3 is
        // chosen.
        accent = theme == 4 ? QColor(0x9a, 0xa6, 0xb8) : AccentColor(QStringLiteral("Blue"));
        break;
    }
    const QString light = accent.lighter(190).name();
    const QString mid = accent.lighter(140).name();
    switch (theme) {
    case 0: // flat grey bars, raised hover
        return QStringLiteral("QToolBar{background:#d4d0c8;border:none}QMenuBar{background:#d4d0c8}"
                              "QToolButton:hover{border:1px outset #ffffff}");
    case 1: // white menus, framed highlight
        return QStringLiteral("QMenuBar{background:#f9f8f7}QToolBar{background:#efedde;border:none}"
                              "QToolButton:hover{background:%1;border:1px solid %2}")
            .arg(light, accent.name());
    case 2: // gradient bars in the colour theme
        return QStringLiteral("QMenuBar{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 %1,stop:1 %2)}"
                              "QToolBar{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 %1,stop:1 %2);"
                              "border:none}QToolButton:hover{background:#ffd591;border:1px solid #c28a30}")
            .arg(light, mid);
    case 4: // light bars with soft gradient
        return QStringLiteral(
                   "QToolBar{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #fafafa,stop:1 %1);"
                   "border:none}QToolButton:hover{background:%2}")
            .arg(light, mid);
    default: // the system's own look
        // An empty sheet adds no rules; theme 3 and unknown numbers end here.
        return QString();
    }
}

} // namespace mdlSkin
