#include "records/approval/doc_auth_batch.h"
#include "app/main_window_link.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/dlg_input.h"
#include "data/grid_oper_cols.h"
#include "data/record_ids.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/approval_support.h"
#include "records/approval/auth_batch.h"
#include "records/approval/doc_auth.h"
#include "records/approval/doc_flow.h"

#include <QComboBox>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace mdlDoc {

namespace {

const QChar kCr(13);
constexpr qint64 kMarksRowColour = 0x80000018; // the system's tooltip background

// A tick cell: "True" or a non-zero number; anything else is not ticked.
bool ticked(vgrid::FlexGrid* grid, int row, int col) {
    if (col < 0) return false;
    const QString text = grid->TextMatrix(row, col).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    bool number = false;
    const double value = text.toDouble(&number);
    return number && value != 0;
}

int cellNumber(vgrid::FlexGrid* grid, int row, int col) {
    return col < 0 ? 0 : int(std::nearbyint(mdlIndex::ReadIDNumber(grid->TextMatrix(row, col))));
}

// The table of a record kind from its DBTblList row; empty when there is none.
QString kindTable(int kind) {
    if (!gDbSys || !gDbSys->IsOpen()) return QString();
    return gDbSys->Scalar(QStringLiteral("Select tblName From DBTblList Where ID=?"), {kind})
        .toString()
        .trimmed();
}

// Asks for the flow of an ordinary list; 0 when the box was cancelled or nothing was chosen (told).
int chooseFlow(vgrid::FlexGrid* grid, int gridType) {
    dlgInput box(grid ? grid->window() : mdlMainWnd::Owner());
    box.SetGridType(gridType);
    if (!box.Init(21, QVariant(), QString())) return 0;
    box.exec();
    if (box.mRet != 1) return 0;
    if (box.cmbEdit->currentIndex() < 0) {
        MsgBox(QStringLiteral("还未选定审核流程!"), vbExclamation);
        return 0;
    }
    return box.cmbEdit->itemData(box.cmbEdit->currentIndex()).toInt();
}

} // namespace

void SaveAuthInfoAll(int authState, const QString& caption, vgrid::FlexGrid* grid, int gridType,
                     const QString& tableName) {
    if (!grid) return;
    int chosenFlow = 0;
    if (authState == 0) {
        chosenFlow = chooseFlow(grid, gridType);
        if (chosenFlow == 0) return;
    }
    int passed = 0, rejected = 0, failed = 0, conflicts = 0;
    // Rows this batch recorded: locked once the batch is kept, all at once.
    QList<int> locked;
    const int colLock = grid->ColIndex(QStringLiteral("@IsLock"));
    bool saved = false, lost = false;
    const bool finished = ErrorBlock(
        "mdlDoc", "SaveAuthInfoAll", {},
        [&] {
            // One transaction for the batch with nested levels (see below): a row refused or failed
            // spoils none of the others. The approval locks are taken once for the batch, before its
            // first record is read.
            vdb::Vollex11Conn& conn = detail::AccountSet();
            FlowLookupScope lookups;
            vdb::TransGuard batch(conn);
            if (!batch.Begun()) vdb::RaiseDbError(conn);
            AuthBatch state(conn);
            const int colCaption = grid->ColIndex(QStringLiteral("OrderCaption"));
            const int colKind = grid->ColIndex(QStringLiteral("DBID"));
            const int colObj = grid->ColIndex(QStringLiteral("ObjID"));
            const int colID = grid->ColIndex(QStringLiteral("ID"));
            const int colMaker = grid->ColIndex(QStringLiteral("BillMan"));
            const int colFlow = grid->ColIndex(QStringLiteral("FLowID"));
            const int colPass = grid->ColIndex(QStringLiteral("@AuthPass"));
            const int colReject = grid->ColIndex(QStringLiteral("@AuthNoPass"));
            const int colNote = grid->ColIndex(QStringLiteral("@AuthNote"));
            const int colSubmit = grid->ColIndex(QStringLiteral("@AuthSubmit"));
            const int colStep = grid->ColIndex(QStringLiteral("AuthStepNo"));
            const int colStatus = grid->ColIndex(QStringLiteral("AuthStatus"));
            if (colMaker < 1)
                mdlFile::WriteErrorLog("mdlDoc", QStringLiteral("SaveAuthInfoAll"),
                                       QStringLiteral("缺少BillMan字段"), QString());
            QHash<int, QString> tables;
            const auto tableOf = [&](int kind) {
                if (!tables.contains(kind)) tables.insert(kind, kindTable(kind));
                return tables.value(kind);
            };
            // The kind and record a row stands for, each row's read from the grid once.
            QHash<int, QPair<int, int>> targets;
            const auto target = [&](int r, int* kind, int* recordID) {
                auto it = targets.constFind(r);
                if (it == targets.constEnd())
                    it = targets.insert(r, {colKind > 0 ? cellNumber(grid, r, colKind) : gridType,
                                            cellNumber(grid, r, colKind > 0 ? colObj : colID)});
                *kind = it->first;
                *recordID = it->second;
            };
            // The history and overview rows of the marked records are read ahead, a few statements for
            // the batch in place of two for each row.
            if (colFlow >= 0) {
                QHash<int, QList<int>> marked;
                for (int r = grid->FixedRows() + 1; r < grid->Rows(); ++r) {
                    if (authState == 1 ? !ticked(grid, r, colPass) && !ticked(grid, r, colReject)
                                       : !ticked(grid, r, colSubmit))
                        continue;
                    int kind = 0, recordID = 0;
                    target(r, &kind, &recordID);
                    marked[kind] << recordID;
                }
                for (auto it = marked.cbegin(); it != marked.cend(); ++it) {
                    state.Preload(it.key(), it.value());
                    // A pass or a rejection reads the fields the action uses (a submission, the whole
                    // record): those are read ahead too.
                    const QString table = colKind > 0 ? tableOf(it.key()) : tableName;
                    if (authState == 1 && !table.isEmpty()) state.PreloadRecords(table, it.value());
                }
            }
            // The rows to act on, in the grid's order, each with what its action needs.
            struct Job {
                int row = 0, kind = 0, recordID = 0, flow = 0;
                QString caption, table, result, note;
                AuthSeen seen;
            };
            QList<Job> jobs;
            QString rowCaption = caption;
            for (int r = grid->FixedRows() + 1; r < grid->Rows(); ++r) {
                if (colCaption > 0) rowCaption = grid->TextMatrix(r, colCaption);
                int kind = gridType;
                int recordID = 0;
                target(r, &kind, &recordID);
                const QString maker = colMaker > 0 ? grid->TextMatrix(r, colMaker) : QString();
                QString result, note;
                if (authState == 1) {
                    const bool pass = ticked(grid, r, colPass), reject = ticked(grid, r, colReject);
                    if (!pass && !reject) continue;
                    // Both marks count twice and the row is rejected.
                    if (pass) {
                        result = kAuthPass;
                        ++passed;
                    }
                    if (reject) {
                        result = kAuthReject;
                        ++rejected;
                    }
                    if (colNote >= 0) note = grid->TextMatrix(r, colNote);
                } else {
                    if (!ticked(grid, r, colSubmit)) continue;
                    ++passed;
                }
                if (colFlow < 0) {
                    MsgBox(
                        QStringLiteral(
                            "缺少流程ID 【FlowID】字段将无法正确保存,请在显示隐藏列操作中增加FlowID字段！ "),
                        vbInformation);
                    vb::Err().Raise(vb::ErrNo::Cancelled, QString());
                }
                int flow = chosenFlow;
                if (flow > 0) {
                    grid->SetTextMatrix(r, colFlow, QString::number(flow));
                } else {
                    flow = cellNumber(grid, r, colFlow);
                    if (flow == 0) flow = GetUserFlowID(maker, kind);
                }
                Job job{r, kind, recordID, flow, rowCaption, colKind > 0 ? tableOf(kind) : tableName,
                        result, note, {}};
                // The row shows where the record stood when the list was read; a record that has
                // moved on since is not acted on blind.
                if (colStep > 0 && !grid->TextMatrix(r, colStep).trimmed().isEmpty())
                    job.seen.stepNo = cellNumber(grid, r, colStep);
                if (colStatus > 0) job.seen.status = grid->TextMatrix(r, colStatus).trimmed();
                jobs << std::move(job);
            }
            const auto act = [&](const Job& j) {
                return SaveAuthInfoInBatch(state, j.caption, j.flow, j.kind, j.table, j.recordID, j.result,
                                           j.note, j.seen);
            };
            // A row at a level of its own: refused or failed, it is undone alone.
            const auto actAlone = [&](const Job& j) {
                AuthOutcome outcome = AuthOutcome::Failed;
                // A row failing because a writer that went around the locks took a key this batch
                // counted on is tried once more on fresh keys.
                for (int attempt = 0; attempt < 2 && !j.table.isEmpty() && conn.BeginTrans(); ++attempt) {
                    state.RowBegins();
                    outcome = act(j);
                    if (outcome == AuthOutcome::Recorded) {
                        // A row's level that cannot be released leaves the batch's transaction in
                        // doubt: the whole batch goes back rather than keep rows outside it.
                        if (!conn.CommitTrans()) vdb::RaiseDbError(conn);
                        break;
                    }
                    if (!conn.RollbackTrans()) vdb::RaiseDbError(conn); // the batch cannot go on
                    state.RowUndone();
                    if (outcome != AuthOutcome::Failed || !state.KeysTakenByOthers()) break;
                }
                return outcome;
            };
            // The rows go a hundred at a time at one level: a row refused before writing anything
            // leaves the others standing; a failure undoes the hundred, which go again row by row
            // at levels of their own, so that the failing row is named and the others kept.
            constexpr qsizetype kChunk = 100;
            QList<AuthOutcome> outcomes(jobs.size(), AuthOutcome::Failed);
            for (qsizetype from = 0; from < jobs.size(); from += kChunk) {
                const qsizetype to = std::min(from + kChunk, jobs.size());
                // The locks at the batch's level, held to its end.
                if (std::any_of(jobs.cbegin() + from, jobs.cbegin() + to,
                                [](const Job& j) { return !j.table.isEmpty(); }))
                    state.Prepare();
                qsizetype done = from; // rows acted on at the hundred's level
                bool whole = conn.BeginTrans();
                if (whole) {
                    state.ChunkBegins();
                    for (; done < to; ++done) {
                        if (jobs[done].table.isEmpty()) continue; // failed, nothing tried
                        state.RowBegins();
                        outcomes[done] = act(jobs[done]);
                        if (outcomes[done] != AuthOutcome::Recorded &&
                            (outcomes[done] == AuthOutcome::Failed || state.RowWrote())) {
                            whole = false;
                            break;
                        }
                    }
                    whole = whole && state.ChunkEnds();
                    if (whole) {
                        if (!conn.CommitTrans()) vdb::RaiseDbError(conn);
                    } else {
                        if (!conn.RollbackTrans()) vdb::RaiseDbError(conn); // the batch cannot go on
                        state.ChunkUndone();
                    }
                }
                for (qsizetype i = from; i < to; ++i) {
                    // A row refused before writing stays refused (its message was shown once).
                    if (!whole && !jobs[i].table.isEmpty() &&
                        (i >= done || outcomes[i] == AuthOutcome::Recorded))
                        outcomes[i] = actAlone(jobs[i]);
                    const AuthOutcome outcome = outcomes[i];
                    if (outcome == AuthOutcome::Recorded) {
                        if (colLock >= 0) locked << jobs[i].row;
                    } else {
                        ++failed;
                        if (outcome == AuthOutcome::Conflict) ++conflicts;
                    }
                }
            }
            if (!batch.Commit()) vdb::RaiseDbError(conn);
            saved = true;
        },
        ErrOptions{vb::ErrNo::Cancelled, [&](int number, const QString&) {
                       if (number != vb::ErrNo::Cancelled) lost = true;
                   }});
    if (saved && !locked.isEmpty()) {
        // The views hear of the marks once, not row by row.
        const bool redraw = grid->Redraw();
        grid->SetRedraw(false);
        for (int row : std::as_const(locked))
            grid->SetTextMatrix(row, colLock, QStringLiteral("True"));
        grid->SetRedraw(redraw);
    }
    // A batch that could not be kept is in the error log; no summary is shown.
    if (lost || !finished) return;
    QString summary =
        passed + rejected > 0
            ? QStringLiteral("已经提交[") + QString::number(passed + rejected) + QStringLiteral("]条记录")
            : QStringLiteral("没有明确审核意见，不能批量提交,请至少选定一条记录进行审核!");
    if (failed > 0)
        summary += kCr + QStringLiteral("[") + QString::number(failed) +
                   QStringLiteral("]条记录信息不全不能通过审批!");
    if (conflicts > 0)
        summary += kCr + QStringLiteral("其中[") + QString::number(conflicts) +
                   QStringLiteral("]条记录已被其他用户审批、修改或删除，未处理，请刷新后重试!");
    MsgBox(summary, vbInformation);
}

void InitGridAuthCols(int authState, vgrid::FlexGrid* grid, int gridType, const QString& tableName,
                      const QString& navCondition) {
    Q_UNUSED(gridType);
    Q_UNUSED(tableName);
    if (!grid) return;
    ErrorBlock("mdlDoc", "InitGridAuthCols", {}, [&] {
        if (authState == 1 || navCondition == kStateOpen) {
            const int current = grid->Row();
            grid->SetRows(grid->Rows() + 1);
            const int marks = grid->FixedRows();
            grid->SetRowPosition(grid->Rows() - 1, marks);
            if (current >= marks) grid->SetRow(current + 1);
            if (grid->Cols() > 1)
                grid->SetCell(vgrid::CellSetting::BackColor, marks, 1, marks, grid->Cols() - 1,
                              kMarksRowColour);
            mdlGridEx::ShowAuthSubmitCol(grid, false);
            // The marks are ticked in the grid by click, Space or double-click; the list's edit guard
            // keeps every other cell, and a locked row's marks, as they are.
            grid->SetEditable(2);
        } else {
            mdlGridEx::ShowAuthSubmitCol(grid, true);
        }
        for (const char* key : {"@AuthSubmit", "@AuthPass", "@AuthNoPass"}) {
            const int c = grid->ColIndex(QString::fromLatin1(key));
            if (c <= 0) continue;
            for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
                grid->SetTextMatrix(r, c, QStringLiteral("False"));
        }
    });
}

} // namespace mdlDoc
