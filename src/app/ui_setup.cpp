#include "ui_setup.h"
#include "app/dialog_opener.h"

#include "app/app_icon.h"
#include "core/error_log.h"

#include <QApplication>
#include <QCache>
#include <QHash>
#include <QIconEngine>
#include <QPaintEngine>
#include <QPainter>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTranslator>
#include <algorithm>
#include <deque>
#include <functional>

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The program's icon, each size drawn when first asked for: drawing all of them cost the start-up
// time before the first window, which shows one or two of them.
class DrawnIconEngine : public QIconEngine {
public:
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> out;
        for (int s : kIconSizes)
            out << QSize(s, s);
        return out;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side).boundedTo(QSize(256, 256));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const int side = actualSize(size, mode, state).width();
        if (side <= 0) return {};
        int drawn = 256;
        for (int s : kIconSizes)
            if (s >= side) {
                drawn = s;
                break;
            }
        auto it = m_drawn.find(drawn);
        if (it == m_drawn.end()) it = m_drawn.insert(drawn, QPixmap::fromImage(mdlIcon::DrawAppIcon(drawn)));
        return drawn == side ? *it : it->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }

private:
    QHash<int, QPixmap> m_drawn;
};

// The toolbars' overflow pictures and the child windows' title bar buttons are made once per style
// and direction; every toolbar and child window shares them (QIcon is shared data). Other icons may
// depend on more of the option and are made as asked.
// Scroll bars and tab page frames are drawn from pictures kept per look (drawKept).
class SharedIconStyle : public QProxyStyle {
public:
    SharedIconStyle(QStyle* base, const QString& name) : QProxyStyle(base), m_name(name) {}
    QString baseName() const { return m_name; }
    bool picturesPending() const { return !m_toMake.empty(); }
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        switch (icon) {
        case SP_ToolBarHorizontalExtensionButton:
        case SP_ToolBarVerticalExtensionButton:
        case SP_TitleBarMenuButton:
        case SP_TitleBarMinButton:
        case SP_TitleBarMaxButton:
        case SP_TitleBarCloseButton:
        case SP_TitleBarNormalButton:
        case SP_TitleBarShadeButton:
        case SP_TitleBarUnshadeButton:
        case SP_TitleBarContextHelpButton:
            break;
        default:
            return QProxyStyle::standardIcon(icon, option, widget);
        }
        const int key = int(icon) * 2 + (option && option->direction == Qt::RightToLeft ? 1 : 0);
        const auto it = m_icons.constFind(key);
        if (it != m_icons.cend()) return *it;
        return m_icons.insert(key, QProxyStyle::standardIcon(icon, option, widget)).value();
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        // A bar drawing the whole of itself: what the base style draws past its edge never shows.
        if (const auto* o = qstyleoption_cast<const QStyleOptionSlider*>(option);
            o && control == CC_ScrollBar && widget && o->rect == widget->rect() &&
            !QProxyStyle::styleHint(SH_ScrollBar_Transient, o, widget)) {
            const qint64 look[] = {o->orientation, o->minimum, o->maximum, o->sliderPosition, o->sliderValue,
                                   o->singleStep, o->pageStep, o->upsideDown, qint64(o->subControls),
                                   qint64(o->activeSubControls)};
            if (drawKept(*o, look, sizeof look, true, true, painter,
                         [this, control, kept = *o, w = QPointer<QWidget>(const_cast<QWidget*>(widget))](QPainter* q) {
                             if (!w) return false;
                             QProxyStyle::drawComplexControl(control, &kept, q, w);
                             return true;
                         }))
                return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (const auto* o = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(option);
            o && element == PE_FrameTabWidget && widget) {
            const qint64 look[] = {-1,
                                   o->lineWidth,
                                   o->midLineWidth,
                                   o->shape,
                                   o->tabBarSize.width(),
                                   o->tabBarSize.height(),
                                   o->rightCornerWidgetSize.width(),
                                   o->rightCornerWidgetSize.height(),
                                   o->leftCornerWidgetSize.width(),
                                   o->leftCornerWidgetSize.height(),
                                   o->tabBarRect.x(),
                                   o->tabBarRect.y(),
                                   o->tabBarRect.width(),
                                   o->tabBarRect.height(),
                                   o->selectedTabRect.x(),
                                   o->selectedTabRect.y(),
                                   o->selectedTabRect.width(),
                                   o->selectedTabRect.height()};
            if (drawKept(*o, look, sizeof look, false, false, painter,
                         [this, element, kept = *o, w = QPointer<QWidget>(const_cast<QWidget*>(widget))](QPainter* q) {
                             if (!w) return false;
                             QProxyStyle::drawPrimitive(element, &kept, q, w);
                             return true;
                         }))
                return;
            inBands(o->rect, painter, [&](QPainter* q) { QProxyStyle::drawPrimitive(element, option, q, widget); });
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    // Scroll bars and the frames of tab pages are drawn from pictures kept per look (place, size,
    // state, palette and what the element shows): the base style's gradients and outlines cost more
    // than the rest of a list window's frame together, at every window opened. The picture is drawn
    // at the element's own place in a picture of its size, so the same pixels land; only where they
    // land on whole pixels of a raster (not printed or recorded). A picture with see-through pixels
    // is laid over what lies under it, which gives the drawing's pixels where no two see-through
    // strokes cross; where that is not known (`opaqueOnly`) such a look is drawn by the base style.
    // A look met the first time is drawn by the base style (false) and its picture made in a later
    // turn: fresh picture memory, filled, drawn and copied, cost a new window's first paint more
    // than the base style's drawing alone. A look served only where it is opaque (a scroll bar, a
    // small picture) has its picture made at once. `draw` keeps what it needs; false once its widget
    // is gone.
    // `ownClip`: the base style sets clips of its own when it draws the element.
    bool drawKept(const QStyleOption& o, const qint64* look, size_t lookBytes, bool opaqueOnly, bool ownClip,
                  QPainter* p, std::function<bool(QPainter*)> draw) const {
        if (!wholePixels(p) || p->opacity() != 1.0 || p->compositionMode() != QPainter::CompositionMode_SourceOver ||
            !p->device() || p->device()->devicePixelRatio() != 1.0 || o.rect.isEmpty() ||
            qint64(o.rect.width()) * o.rect.height() > 1 << 20)
            return false;
        const qint64 common[] = {o.rect.x(),       o.rect.y(),     o.rect.width(),
                                 o.rect.height(),  qint64(o.state), o.direction,
                                 qint64(o.palette.cacheKey())};
        QByteArray key(reinterpret_cast<const char*>(common), sizeof common);
        key.append(reinterpret_cast<const char*>(look), qsizetype(lookBytes));
        const auto shown = [&] {
            const QPixmap* kept = m_kept.object(key);
            if (!kept || kept->isNull()) return false; // a look not served from a picture
            p->drawPixmap(o.rect.topLeft(), *kept);
            return true;
        };
        if (m_kept.contains(key)) return shown();
        if (m_waiting.contains(key)) return false;
        Picture picture{key,      o.rect,     opaqueOnly, ownClip,        p->renderHints(),
                        p->pen(), p->brush(), p->font(),  std::move(draw), {}, 0};
        if (opaqueOnly) {
            while (!makeBand(picture)) {
            }
            return shown();
        }
        m_waiting.insert(key);
        m_toMake.push_back(std::move(picture));
        makeLater();
        return false;
    }

    // A raster moved by whole pixels: what is drawn on it in bands or pictures lands on the same pixels.
    static bool wholePixels(QPainter* p) {
        const QTransform& t = p->worldTransform();
        return t.type() <= QTransform::TxTranslate && t.dx() == qRound(t.dx()) && t.dy() == qRound(t.dy()) &&
               p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Raster;
    }

    // Qt's raster engine hands every fill and outline taller than about 96 lines to its thread pool
    // in parts and waits for them: tens of hand-overs a scroll bar or page frame, each a wait for a
    // core the list's readers may hold. The base style's drawing of a tall element goes a band of
    // fewer lines at a time instead, each filled where it is drawn; the pixels are the same.
    static constexpr int kBand = 88;
    // On the painter, clipped to each band in turn (for a drawing that keeps to the clip it is given).
    template <class Draw> static void inBands(const QRect& r, QPainter* p, Draw draw) {
        if (r.height() <= kBand || !wholePixels(p)) {
            draw(p);
            return;
        }
        for (int y = r.top(); y <= r.bottom(); y += kBand) {
            p->save();
            p->setClipRect(QRect(r.left(), y, r.width(), std::min(kBand, r.bottom() - y + 1)), Qt::IntersectClip);
            draw(p);
            p->restore();
        }
    }

    struct Picture {
        QByteArray key;
        QRect rect;
        bool opaqueOnly;
        bool ownClip;
        QPainter::RenderHints hints;
        QPen pen;
        QBrush brush;
        QFont font;
        std::function<bool(QPainter*)> draw;
        QImage image; // made so far, down to nextLine
        int nextLine = 0;
    };

    // The pictures wait until no new look came for a while (a window setting up meets its looks over
    // several turns, each with work of its own), then come a band per turn, a frame apart: a page
    // frame's picture at once took a third of a frame, most of it its fresh memory's first touch.
    static constexpr int kSettleMs = 100, kApartMs = 16;
    void makeLater() const {
        if (!m_maker) {
            m_maker = new QTimer(const_cast<SharedIconStyle*>(this));
            m_maker->setSingleShot(true);
            QObject::connect(m_maker, &QTimer::timeout, m_maker, [this] { makeNext(); });
        }
        m_maker->start(kSettleMs);
    }
    void makeNext() const {
        if (m_toMake.empty()) return;
        if (makeBand(m_toMake.front())) {
            m_waiting.remove(m_toMake.front().key);
            m_toMake.pop_front();
        }
        if (!m_toMake.empty()) m_maker->start(kApartMs);
    }

    // The picture is drawn a band of its lines at a call, only those lines' memory touched; true once
    // the picture is kept (or its widget is gone: the look is made again when met again).
    bool makeBand(Picture& m) const {
        if (m.image.isNull()) m.image = QImage(m.rect.size(), QImage::Format_ARGB32_Premultiplied);
        QImage& picture = m.image;
        const int y = m.nextLine, lines = std::min(kBand, picture.height() - y);
        QImage band(picture.scanLine(y), picture.width(), lines, picture.bytesPerLine(), picture.format());
        band.fill(Qt::transparent);
        {
            // A style that sets clips of its own draws on a picture of the band alone, so nothing lands
            // outside it; otherwise on the whole picture clipped to the band (an outline cut at a
            // picture's top edge ends a pixel short at its far corner).
            QPainter q(m.ownClip ? &band : &picture);
            if (!m.ownClip) q.setClipRect(QRect(0, y, picture.width(), lines));
            q.translate(-m.rect.left(), -m.rect.top() - (m.ownClip ? y : 0));
            q.setRenderHints(m.hints);
            q.setPen(m.pen);
            q.setBrush(m.brush);
            q.setFont(m.font);
            if (!m.draw(&q)) return true;
        }
        m.nextLine += lines;
        if (m.nextLine < picture.height()) return false;
        bool opaque = true;
        for (int row = 0; row < picture.height() && opaque && m.opaqueOnly; ++row) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(row));
            for (int x = 0; x < picture.width() && opaque; ++x)
                opaque = qAlpha(line[x]) == 255;
        }
        // A look not served from a picture still costs its key: many of them must not pile up.
        const int bytes = opaque ? picture.width() * picture.height() * 4 : 0;
        const QPixmap shown = opaque ? QPixmap::fromImage(std::move(picture)) : QPixmap();
        m_kept.insert(m.key, new QPixmap(shown), int(m.key.size()) + bytes);
        return true;
    }

    QString m_name;
    mutable QHash<int, QIcon> m_icons;
    mutable QCache<QByteArray, QPixmap> m_kept{16 << 20}; // bytes of pictures
    mutable QSet<QByteArray> m_waiting;                   // looks whose pictures are to be made
    mutable std::deque<Picture> m_toMake;
    mutable QTimer* m_maker = nullptr;
};

} // namespace

namespace mdlUiSetup {

bool UseStyle(const QString& name) {
    const QString wanted = name.isEmpty() ? StyleName() : name;
    if (auto* shared = dynamic_cast<SharedIconStyle*>(QApplication::style()))
        if (shared->baseName().compare(wanted, Qt::CaseInsensitive) == 0) return true;
    QStyle* base = QStyleFactory::create(wanted);
    if (!base) return false;
    QApplication::setStyle(new SharedIconStyle(base, base->name()));
    return true;
}

QString StyleName() {
    QStyle* style = QApplication::style();
    if (auto* shared = dynamic_cast<SharedIconStyle*>(style)) return shared->baseName();
    return style ? style->name() : QString();
}

bool StylePicturesPending() {
    const auto* shared = dynamic_cast<const SharedIconStyle*>(QApplication::style());
    return shared && shared->picturesPending();
}

bool InstallQtTranslations() {
    static QTranslator* installed = nullptr;
    if (installed) return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        delete t;
        mdlFile::WriteErrorLog("mdlUiSetup", QStringLiteral("InstallQtTranslations"), folder,
                               QStringLiteral("缺少Qt的中文翻译文件 qtbase_zh_CN.qm"));
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

QLocale ProgramLocale() {
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

QIcon AppIcon() {
    return QIcon(new DrawnIconEngine);
}

void SetUpApplication() {
    // Chinese whatever the environment says (LANG=C under a virtual display): calendars, dates and
    // Qt's own texts, and Qt's own dialogs, which carry the translations, in place of the desktop's.
    QLocale::setDefault(ProgramLocale());
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    InstallQtTranslations();
    QApplication::setWindowIcon(AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("vrequip"));
    UseStyle();
    KeepDialogOpenersInFront();
}

} // namespace mdlUiSetup
