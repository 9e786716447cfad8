#pragma once
// The splash window shown while the system initialises.
#include <QLabel>
#include <QVector>
#include <QWidget>

class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    QLabel* imgSplash;
    QLabel* lblTilte;
    QLabel* lblVersion;
    QLabel* lblStatus;
    QWidget* picSplash;
    QVector<QLabel*> lblLog; // 0 "登录", 1 "退出"
    QVector<QLabel*> imgLogin;

    // Lays the window out: centred, title and version set, the login box hidden.
    void Form_Load();
    void lblLog_Click(int index);
    // Shows the window and paints it before returning: start-up holds the event loop until the
    // main window is up, so a paint left for later would never come.
    void ShowNow();

    // Text width as the window measures it, in twips.
    int TextWidth(const QString& text) const;

signals:
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
