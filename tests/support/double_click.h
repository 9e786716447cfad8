#pragma once
// An open list ignores a release within the double-click interval of its showing. Tests that choose
// from lists shorten that interval while they do, so the rule still holds and they wait less for it.
#include <QGuiApplication>
#include <QStyleHints>

namespace vrtest {

class ShortDoubleClick {
public:
    explicit ShortDoubleClick(int ms = 80) : was_(QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(ms);
    }
    ~ShortDoubleClick() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(was_); }
    ShortDoubleClick(const ShortDoubleClick&) = delete;
    ShortDoubleClick& operator=(const ShortDoubleClick&) = delete;

private:
    int was_;
};

} // namespace vrtest
