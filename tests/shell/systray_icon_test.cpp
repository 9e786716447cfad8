// The tray icon against a notification area of the test's own: what reaches it and when.
#include "shell/systray_icon.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct FakeShell {
    struct Call {
        int command;
        int flags;
        QString tip;
        int message;
    };
    std::vector<Call> calls;
    bool answer = true;
    CSystrayIcon::Shell shell() {
        return [this](int command, const NotifyIconData& d) {
            calls.push_back({command, d.uFlags, d.szTip, d.uCallbackMessage});
            return answer;
        };
    }
};

} // namespace

TEST(SystrayIcon, ShownOnceUpdatedOnChangeAndRemovedWhenItGoes) {
    FakeShell shell;
    {
        CSystrayIcon icon;
        icon.SetShell(shell.shell());
        QObject window;
        icon.Initialize(&window, QIcon(), QString(100, QLatin1Char('x')), 1025);
        EXPECT_FALSE(icon.Visible());
        EXPECT_TRUE(icon.UpdateOnChange());
        EXPECT_EQ(icon.TipText(), QString(63, QLatin1Char('x')));
        EXPECT_EQ(icon.Data().cbSize, 88);
        EXPECT_EQ(icon.Data().uID, 1);
        // A change while hidden is only stored; Update does nothing yet.
        icon.SetTipText(QStringLiteral("卓衡"));
        EXPECT_FALSE(icon.Update());
        EXPECT_TRUE(shell.calls.empty());
        // Shown once; the second call answers False.
        EXPECT_TRUE(icon.ShowIcon());
        EXPECT_FALSE(icon.ShowIcon());
        ASSERT_EQ(shell.calls.size(), 1u);
        EXPECT_EQ(shell.calls[0].command, 0);
        EXPECT_EQ(shell.calls[0].flags, 7);
        EXPECT_EQ(shell.calls[0].tip, QStringLiteral("卓衡"));
        // Each property narrows the flags for its own update.
        icon.SetIconHandle(QIcon());
        icon.SetTipText(QStringLiteral("设备"));
        icon.SetCallbackMessage(2048);
        ASSERT_EQ(shell.calls.size(), 4u);
        EXPECT_EQ(shell.calls[1].flags, 2);
        EXPECT_EQ(shell.calls[2].flags, 4);
        EXPECT_EQ(shell.calls[3].flags, 1);
        EXPECT_EQ(shell.calls[3].message, 2048);
        EXPECT_EQ(icon.Data().uFlags, 7);
        // Without update-on-change nothing is sent until Update.
        icon.SetUpdateOnChange(false);
        icon.SetTipText(QStringLiteral("新"));
        EXPECT_EQ(shell.calls.size(), 4u);
        EXPECT_TRUE(icon.Update());
        ASSERT_EQ(shell.calls.size(), 5u);
        EXPECT_EQ(shell.calls[4].command, 1);
        EXPECT_EQ(shell.calls[4].tip, QStringLiteral("新"));
        // A refused call is reported and changes nothing.
        QSignalSpy errors(&icon, &CSystrayIcon::NIError);
        shell.answer = false;
        EXPECT_FALSE(icon.HideIcon());
        EXPECT_TRUE(icon.Visible());
        EXPECT_EQ(errors.count(), 1);
        shell.answer = true;
    }
    // The icon it added goes with it.
    ASSERT_EQ(shell.calls.size(), 7u);
    EXPECT_EQ(shell.calls.back().command, 2);
}

TEST(SystrayIcon, VisibleShowsAndHides) {
    FakeShell shell;
    CSystrayIcon icon;
    icon.SetShell(shell.shell());
    icon.Initialize(nullptr, QIcon(), QStringLiteral("t"), 1);
    EXPECT_FALSE(icon.HideIcon());
    icon.SetVisible(true);
    EXPECT_TRUE(icon.Visible());
    icon.SetVisible(false);
    EXPECT_FALSE(icon.Visible());
    ASSERT_EQ(shell.calls.size(), 2u);
    EXPECT_EQ(shell.calls[1].command, 2);
}
