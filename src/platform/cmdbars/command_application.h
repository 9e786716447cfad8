#pragma once
// The program's application object. An object asked to go (deleteLater, a window closed with delete
// on close) while an event of its own or of anything inside it is still being handled goes only once
// those events are over. A command started by a click, key or timer of a window may turn the event
// loop (a modal dialog, a message, a progress) while something else closes the window: the main
// window closing its children, a user switch, the end of the session. The window then stays until
// its command has returned, so the command never reads a grid or field that is gone.
#include <QApplication>
#include <QVarLengthArray>

class CommandApplication : public QApplication {
public:
    CommandApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Holds the deletion of the object and of what holds it for as long as the scope lives: for a
    // command handed to a window from elsewhere (the main window's toolbar running the command of
    // its active child), which no event of that window covers.
    class CommandScope {
    public:
        explicit CommandScope(QObject* target);
        ~CommandScope();
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        QVarLengthArray<const QObject*, 16> m_chain;
    };

    // Whether a deletion of the object waits for an event being handled (for tests and checks).
    static bool IsBusy(const QObject* object);
};
