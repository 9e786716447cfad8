#pragma once
// The year and month box "时间选择": opens on the current year and month; after OK the caller reads
// the chosen year and month as decimal text (the number each box begins with) and converts them.
#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class dlgInputDate : public QDialog {
public:
    explicit dlgInputDate(QWidget* parent = nullptr);

    void Init() { Modal = 2; }
    // The caption the window takes when it opens; an empty one keeps "时间选择".
    void SetCaption(const QString& caption) { m_caption = caption; }

    int Modal = 2; // 1 after OK, 2 otherwise
    QString mlngYear;
    QString mlngMonth;

    QFrame* frameSql;
    QLabel* lblYear;
    QLineEdit* txtYear;
    QSpinBox* UpDownYear;
    QLabel* lblPeriod;
    QComboBox* cmbPeriod;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void Form_Load();
    void cmdOK_Click();

    QString m_caption;
};
