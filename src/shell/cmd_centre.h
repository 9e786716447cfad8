#pragma once
// The command centre: the system's functions as icons, page by page. A strip of module tabs
// (navigation mode) or one page given when it opens (single-page mode); for the page, the main
// functions, the related functions and the related reports. A function icon sends its command id to
// the navigation dispatcher, a report opens the report browser. In arranging mode the function icons
// are moved by dragging, and their places are kept per page in the configuration database
// (ListViewPos, ListRelViewPos).
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QButtonGroup;
class QLabel;
class QMenu;
class QToolButton;

// An icon list whose items stand where they are put (positions in pixels of the list's contents).
class NavListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit NavListWidget(QWidget* parent = nullptr);
    QPoint ItemPos(QListWidgetItem* item) const;
    void SetItemPos(QListWidgetItem* item, const QPoint& pos);
    // Items may be moved by dragging (arranging mode), or not.
    void SetDragMode(bool canDrag);
    bool DragMode() const { return m_canDrag; }

    void doItemsLayout() override;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dropEvent(QDropEvent* event) override;

private:
    static constexpr int kPosRole = Qt::UserRole + 2;
    bool m_canDrag = false;
};

// The module tabs: one button per tab, each carrying its page number; no tab is current at first.
class NavTabStrip : public QWidget {
    Q_OBJECT
public:
    explicit NavTabStrip(QWidget* parent = nullptr);
    void AddTab(const QString& caption, long page);
    int Count() const;
    QString Caption(int index) const;
    long Page(int index) const;
    int CurrentIndex() const { return m_current; }
    // Makes the tab current (-1: none); a change is announced with the old and the new index.
    void SetCurrentIndex(int index);
    QToolButton* Button(int index) const;

signals:
    void Switch(int oldIndex, int newIndex);

private:
    QButtonGroup* m_group;
    QList<long> m_pages;
    int m_current = -1;
};

class dlgCommand : public QWidget {
    Q_OBJECT
public:
    explicit dlgCommand(QWidget* parent = nullptr);
    ~dlgCommand() override;

    // Before the window shows: the page, 1 for single-page mode, the caption (empty: "商品管理").
    void Init(long lngPage, long lngShowNav, const QString& caption);
    // 57665 closes the window; every other id goes to the navigation dispatcher.
    void WinCmdMsg(long id, const QVariant& wParam = {}, const QVariant& lParam = {});
    // The opening steps; runs once, on the first showing.
    void Form_Load();
    // The tab switch of the strip (old and new tab index).
    void TabMain_Switch(int oldTab, int newTab);
    // The right-click menu of the navigation list: "设置拖动" (id 3), checked in arranging mode.
    std::unique_ptr<QMenu> PopupMenu();
    // Id 3 of the menu: arranging mode on or off.
    void ToggleDrag();

    long CurPage() const { return mcurPage; }
    bool CanDrag() const { return mbCanDrag; }
    bool SinglePage() const { return mlngHideNav == 1; }

    NavTabStrip* TabMain = nullptr;
    NavListWidget* lstNav = nullptr;
    NavListWidget* lstRelFunc = nullptr;
    QListWidget* lstRpt = nullptr;
    QLabel* lblRpt = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();
    void Form_Unload();
    void loadPage(long page);
    void itemCommand(QListWidgetItem* item, bool related);
    // Runs the command after the click, and keeps the window it opened for the rest of the click.
    void runCommand(std::function<void()> command);

    long mcurPage = 0;
    bool mbCanDrag = false;
    long mlngHideNav = 0;
    QString mstrCaption;
    bool m_loaded = false;
    bool m_unloaded = false;
    // The window the last command opened, while the click that chose it may still go on.
    QPointer<QWidget> m_opened;
};

namespace mdlSystem {

// The layout tables of the command centre's lists: the list's property "Tag" names it.
// Replaces the page's rows with the list's items (key, caption, place), in one transaction; a failure
// changes nothing and is written to the error log.
void SaveNavLayout(QListWidget* list, long page);
// Fills the list with the page's rows, each at its place; a row whose key is already there is left out.
void LoadNavLayout(QListWidget* list, long page);
// Fills the list with the reports of the page's report group (hidden ones only with ShowHideRpt 1).
void LoadRptList(QListWidget* list, long page);
// The report group that lists its reports on a page.
long RptGroupOfPage(long page);

} // namespace mdlSystem
