#pragma once
// The main window: the command bars built from the stored design (frm_main_bars.cpp), the dispatch
// of their command ids (frm_main_commands.cpp), the area of child windows, the status bar with its
// progress bar, the account-set opening (frm_main_open.cpp) and the session checks
// (frm_main_session.cpp). Lower layers reach it through MainWindowLink.
#include "app/main_window_link.h"
#include "shell/doc_window.h"

#include <QMainWindow>
#include <functional>
#include <vector>

class CommandBar;
class CommandBarControl;
class CommandBars;
class paneDoc;
class QDockWidget;
class QLabel;
class QMdiArea;
class QProgressBar;
class QTimer;

class frmMain : public QMainWindow, public mdlMainWnd::MainWindowLink {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    QWidget* Window() override { return this; }
    void SetProgressOn(const QString& caption) override;
    void SetProgressValue(int value) override;
    void SetProgressOff(const QString& caption) override;
    void SetProgressStep(int step);
    int GetProgressValue() const;
    bool OpenFile(int kind) override; // frm_main_open.cpp

    // The record list window that is the current child window, or null.
    mdlMainWnd::DocWindow* GetActiveDoc() const;
    // The first open record list window of the module, or whose command id (for 1550 with a kind in
    // wParam: the kind's permission id) and authority state match; null when none.
    mdlMainWnd::DocWindow* GetActiveDocEx(long softID, long msgID, long authState,
                                          const QVariant& wParam = {}, const QVariant& lParam = {}) const;
    // Closes the first open "dlgOrder"; any other name changes nothing.
    void UnloadDlg(const QString& name);
    void SetProgressCaption(const QString&) {}
    // The first open window (child or top-level) whose object name is exactly name.
    QWidget* GetActiveFormByName(const QString& name) const;
    // Shows a window as a child window of the main window, on a tab of its own; the window is deleted
    // when it closes.
    void AddChildWindow(QWidget* window);
    // The tab workspace: the first tab loses its close button, so the window opened first (the
    // module's list) is not closed from its tab. Run for every new tab.
    void SetWorkSpaceClose();
    // The docking pane with that id (2 the navigation, 4 the tip pane), or null.
    QDockWidget* Pane(int id) const;
    // Closes the tip pane when there is one.
    void HideTip();
    void LoadTip() {}

    bool mLoggedIn = false; // the login of this run succeeded
    QLabel* lblProgress;    // status panel 1
    QProgressBar* prgBar;
    std::vector<QLabel*> sbPanels; // the status panels 1 to 7 (panel 1 is lblProgress)
    QMdiArea* MDIClient;
    CommandBars* CmdBars;
    QDockWidget* dockNav = nullptr; // docking pane 2
    paneDoc* NavPane = nullptr;     // the navigation pane inside it

    // The command bars (frm_main_bars.cpp): the start-up adjustments of the menu bar, the rebuilt
    // standard toolbar, and its layout in section ToolBar of the run-information file.
    void InitMenuTheme(CommandBars& bars);
    void InitToolBarTherme(CommandBars& bars, int& size);
    void SaveToolBarLayout(CommandBars& bars);
    void LoadToolBarLayout(CommandBars& bars);

    // The command dispatch (frm_main_commands.cpp).
    void CmdBars_Execute(CommandBarControl* control);
    void CmdBars_Update(CommandBarControl* control);
    // Runs the id as a click on its control would (the standard toolbar's first, then the menus');
    // an id on no bar runs with no control.
    void ExecuteCommand(int id);
    void CloseActiveChild();
    // The command centre in navigation mode as a child window: opened when none shows, closed
    // otherwise; true when it shows afterwards.
    bool ToggleCommandCentre();

    // The command bars' look (frm_option.cpp): a theme 0 to 4 and a colour theme (1 Blue, 2 Olive,
    // 3 Metallic, 6 the theme's own).
    void SetVisualTheme(int theme);
    void SetColorSystemTheme(int colorTheme);
    // The appearance dialog, shown without blocking the main window.
    void ShowOption();

    // The forced-offline check of a server account set, every minute (frm_main_session.cpp).
    QTimer* timDog = nullptr;
    void timDog_Timer();
    // The reminder timer, on once an account set is open.
    QTimer* timUpdate = nullptr;
    int mMinutes = 0;
    void timUpdate_Timer();
    // Reminders are due at this minute of the session (the settings ShowRemind,
    // ShowRemindMinutesFlag and RemindMinutes).
    static bool RemindDue(int minutes);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void dispatch(int id, CommandBarControl* control);
    // Child windows: 0 cascaded, 1 one above the other, 2 side by side.
    void arrangeChildren(int mode);
    void setupStatusBar();
    void setupCommandBars();
    void loadStoredDesign(CommandBars& bars);
    void setupSessionTimer();
    void showSessionPanels();
    // Closes every other window, the top first; false when one stays open (its work unsaved).
    bool closeOtherWindows();
    // The user switch: the open windows close, the login runs again and the session is renewed.
    void switchUser();
    // What an opened account set loads for its user, and the status bar and caption it shows.
    void loadSessionData();
    // The module's main record list window, unless one is open or the module has none.
    void openModuleWindow(int kind);
    bool m_inSessionCheck = false; // a tick's question is still open
    int m_visualTheme = -1;        // the command bars' look; -1: as designed
    int m_colorTheme = 6;
};
