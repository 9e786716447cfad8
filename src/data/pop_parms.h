#pragma once
// The parameter pop-up: edits a text (mode 0), chooses one of its comma-separated parts (modes 1
// and 3), or picks a goods item from the goods of a group (mode 2, the goods picker).
#include "data/pop_window.h"

#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QStackedWidget;
namespace vdb {
class Vollex11Conn;
}
namespace vgrid {
class FlexGrid;
}

class popParms : public PopWindow {
public:
    explicit popParms(QWidget* parent = nullptr);

    void Init(const QString& title, const QString& text, int mode, vdb::Vollex11Conn* conn);

    QString ResultText;  // the edited text, the chosen part or the chosen goods code

    QLabel* lblTitle;
    QStackedWidget* pages;
    QLineEdit* txtText;
    QListWidget* lstItems;
    QTreeWidget* tvwGroup;
    vgrid::FlexGrid* grdGoods;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    // Goods picking only: an empty choice (clears the caller's goods) and the full goods search.
    QPushButton* cmdNull;
    QPushButton* cmdFind;

protected:
    bool takeResult() override;

private:
    void loadGroups();
    void loadGoods(qint64 groupId);
    int m_mode = 0;
    bool m_fixedResult = false;
    vdb::Vollex11Conn* m_conn = nullptr;
};

namespace vgrid {
class FlexGrid;
}

namespace mdlGridEx {

// Runs popParms under the grid's cell in the column with the key; on confirmation text gets the
// result and true comes back. Pickers of goods use mode 2 with the title "请选择商品".
bool ShowPopEditor(vgrid::FlexGrid* grid, const QString& key, const QString& title, QString& text, int mode);

} // namespace mdlGridEx
