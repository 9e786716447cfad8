#pragma once
// Pane sizes kept between runs: one row of RegPostion in the configuration database (gDbSys) per
// pane size, a column width (setting 5) or a row height (setting 4) of a splitter's pane, with the
// pane's state (1 open, anything else collapsed). Sizes are stored in twips. Sizes of 20 twips or
// less are never stored, so collapsing a pane keeps the size it comes back to.
#include <QSplitter>
#include <QString>
#include <functional>

namespace mdlControl {

namespace PaneSetting {
constexpr int RowHeight = 4, ColWidth = 5;
}

// The current size of the splitter's pane in twips (0 for a pane that is not there).
int PaneSize(const QSplitter& pane, int index);
// Gives the pane that size (0 collapses it); the neighbouring pane takes up the difference.
void SetPaneSize(QSplitter& pane, int index, int twips);

// Applies the stored size of the key to the pane (0 when its stored state is not 1) and returns the
// stored state; without a row the pane keeps its size and the state is 1. Failures are logged and
// leave the pane as it was.
void RegLoadSaveElasticPos(const QString& key, QSplitter* pane, int setting, int index, int& state);
// Stores the state and, when it is greater than 20 twips, the pane's current size.
void RegSaveElasticPos(const QString& key, QSplitter* pane, int setting, int index, int state);

// A splitter that reports each layout of its children, after it has sized them (the layout event of
// a resizable pane).
class ElasticPane : public QSplitter {
public:
    using QSplitter::QSplitter;
    std::function<void()> onLayout;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QSplitter::resizeEvent(e);
        if (onLayout) onLayout();
    }
};

} // namespace mdlControl
