#pragma once
// The approval execution dialog: the items that one cell of a record carries as JSON text, one grid
// row each under the display layout of grid type 199 (Name, Result, …), with the link buttons
// "通过" and "不通过" in front. A click on a button writes its text into the row's Result; OK gives
// the overall result ("通过" only when every item was passed), the names of the items not passed
// (each followed by one space) and the items as JSON text again.
//
// The page grid of the record input window opens it for a cell of its "execcont" column:
//     dlgExec dlg(owner); dlg.Init(0, cellText); dlg.exec();
//     if (dlg.mRet == 1) { cell = dlg.mObjRet["JsonGrid"]; Result = dlg.mObjRet["Result"];
//                          NoPass = dlg.mObjRet["NoPass"]; }
#include <QDialog>
#include <QMap>
#include <QString>

class QPushButton;
namespace vgrid {
class FlexGrid;
}

class dlgExec : public QDialog {
public:
    explicit dlgExec(QWidget* parent = nullptr);

    int mRet = 0;                   // 1 after OK, 2 after Cancel, 0 when closed otherwise
    QString mResutlt;               // after OK: "通过" or "不通过"
    QMap<QString, QString> mObjRet; // after OK: "Result", "NoPass", "JsonGrid"; empty otherwise

    // type 0 (the list mode, the only one in use) loads the items of the JSON text.
    void Init(int type, const QString& json);
    void SetGridType(int gridType) { m_gridType = gridType; }
    void LoadEx(int type, const QString& json);

    vgrid::FlexGrid* grdPage;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void done(int r) override;

private:
    // The button cell under a point of the grid's viewport: its row and column, or false.
    bool buttonAt(const QPoint& pos, int* row, int* col) const;
    void cmdOK_Click();
    int m_type = 0;
    int m_gridType = 0;
};
