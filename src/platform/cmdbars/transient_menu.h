#pragma once
// A context menu made for one showing. It deletes itself once it has closed and the event that
// closed it has been handled to the end, the command of the chosen entry included: a menu deleted as
// it closed, or by the next one opening, went while its command still turned the event loop (a
// progress, a right-click meanwhile), under its own click or key. Show it with popup(); once shown
// it is never deleted by anyone else (no delete, deleteLater or delete on close). Its entries are
// plain actions: a sub-menu's choice would close it from outside its own events.
#include <QMenu>

class TransientMenu : public QMenu {
public:
    explicit TransientMenu(QWidget* parent = nullptr) : QMenu(parent) {}

protected:
    bool event(QEvent* e) override;

private:
    int m_depth = 0; // events of the menu being handled
    bool m_shown = false;
};
