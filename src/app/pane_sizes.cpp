/*
 * Keeps splitter pane sizes between runs. PaneSize and SetPaneSize convert between pixels and
 * twips, 1440 to the inch; the two Reg functions move those twips between a pane and its
 * RegPostion row in gDbSys. Reads go through the kept rows of mdlReg, so a save must also tell
 * mdlReg how its write ended.
 */
#include "app/pane_sizes.h"

#include "app/place_rows.h"
#include "app/session.h"
#include "core/error_block.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QSplitter>
#include <numeric>

namespace mdlControl {

namespace {

const char* kModule = "mdlControl";
constexpr int kMinStored = 20;

// Panes side by side are measured by width, stacked ones by height, each with the resolution of
// that direction.
double dpiOf(const QSplitter& pane) {
    return pane.orientation() == Qt::Horizontal ? pane.logicalDpiX() : pane.logicalDpiY();
}

QString sizeColumn(int setting) {
    return setting == PaneSetting::RowHeight ? QStringLiteral("Height") : QStringLiteral("Width");
}

int wholeOf(const QVariant& v) {
    // A fraction is cut off, so 300.7 gives 300; null, empty or unreadable text gives 0.
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? int(d) : 0;
}

vdb::Vollex11Conn& sysDb() {
    if (!gDbSys) vb::Err().Raise(91, QStringLiteral("系统配置数据库未打开"));
    return *gDbSys;
}

} // namespace

int PaneSize(const QSplitter& pane, int index) {
    const QList<int> sizes = pane.sizes();
    if (index < 0 || index >= sizes.size()) return 0;
    // At 96 dpi a pane of 200 pixels gives 200 * 1440 / 96 = 3000 twips.
    return int(qRound64(sizes[index] * 1440.0 / dpiOf(pane)));
}

void SetPaneSize(QSplitter& pane, int index, int twips) {
    QList<int> sizes = pane.sizes();
    if (index < 0 || index >= sizes.size())
        vb::Err().Raise(vb::ErrNo::SubscriptOutOfRange, QStringLiteral("下标越界"));
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    int px = int(qRound64(std::max(0, twips) * dpiOf(pane) / 1440.0));
    // Before its first layout a splitter may report a total of 0; capping to that would collapse
    // the pane.
    if (total > 0) px = std::min(px, total);
    // The last pane trades with the one before it. Setting pane 0 of 200 and 600 pixels to 300
    // leaves the neighbour 600 + 200 - 300 = 500, so the total stays 800.
    const int other = index + 1 < sizes.size() ? index + 1 : index - 1;
    if (other >= 0) sizes[other] = std::max(0, sizes[other] + sizes[index] - px);
    sizes[index] = px;
    pane.setSizes(sizes);
}

void RegLoadSaveElasticPos(const QString& key, QSplitter* pane, int setting, int index, int& state) {
    ErrorBlock(kModule, "RegLoadSaveElasticPos", key, [&] {
        if (!pane) vb::Err().Raise(91, QStringLiteral("对象变量或 With 块变量未设置"));
        const std::optional<mdlReg::PlaceRow> row = mdlReg::ReadPlaceRow(sysDb(), key);
        if (!row) vdb::RaiseDbError(sysDb());
        int size = PaneSize(*pane, index);
        int stored = 1;
        if (row->found) {
            stored = wholeOf(row->Value(QStringLiteral("State")));
            size = wholeOf(row->Value(sizeColumn(setting)));
        }
        // Assigned only after the row was read, so a failed read leaves the caller's state as it
        // was.
        state = stored;
        SetPaneSize(*pane, index, stored == 1 ? size : 0);
    });
}

void RegSaveElasticPos(const QString& key, QSplitter* pane, int setting, int index, int state) {
    ErrorBlock(kModule, "RegSaveElasticPos", key, [&] {
        if (!pane) vb::Err().Raise(91, QStringLiteral("对象变量或 With 块变量未设置"));
        const int size = PaneSize(*pane, index);
        const std::optional<mdlReg::PlaceRow> row = mdlReg::ReadPlaceRow(sysDb(), key);
        if (!row) vdb::RaiseDbError(sysDb());
        if (row->found) {
            // An unchanged row is not written again: panes store their sizes as their window closes.
            const QVariant storedState = row->Value(QStringLiteral("State"));
            const QVariant storedSize = row->Value(sizeColumn(setting));
            // A null State must not pass for a stored 0, which is what wholeOf makes of it. A size
            // too small to store is not compared.
            if (!storedState.isNull() && wholeOf(storedState) == state &&
                (size <= kMinStored || (!storedSize.isNull() && wholeOf(storedSize) == size)))
                return;
        }
        auto rs = sysDb().OpenRecordsetP(QStringLiteral("Select * From RegPostion Where Name =?"), {key});
        if (!rs) vdb::RaiseDbError(sysDb());
        if (rs->EOF_())
            rs->AddNew();
        else
            rs->MoveFirst();
        rs->SetValue(QStringLiteral("Name"), key);
        rs->SetValue(QStringLiteral("State"), state);
        if (size > kMinStored) rs->SetValue(sizeColumn(setting), size);
        if (!rs->Update()) {
            // The next read must ask the database, not return a row whose write failed.
            mdlReg::ForgetPlaceRow(key);
            vb::Err().Raise(vb::ErrNo::DbFailure, rs->LastError());
        }
        // Comes after the update, because the row is kept under the connection's write mark as it
        // stands now.
        mdlReg::KeepPlaceRow(sysDb(), key, *rs);
    });
}

} // namespace mdlControl
