/*
 * Opens the preview window for a print job or for a report called directly. Both ways follow the
 * same order: Init, then the remaining setters, then Load, which works with what was set before. A
 * job is shown modally and reports back through job.printed; ShowReportPreview returns at once
 * with the window open.
 */
#include "reports/frm_preview.h"

#include "core/file_dialogs.h"
#include "records/records_links.h"

#include <QPointer>
#include <QTimer>

namespace mdlRpt {

void PrintPreviewJob(QWidget* owner, const RecordPrintJob& job) {
    QString exportFile;
    if (job.viewType == RecordPrintJob::Workbook) {
        // Asked before the window is created, so cancelling leaves nothing to clean up.
        exportFile = mdlFile::ShowSaveFileDialog(QString(), QStringLiteral("xlsx"));
        if (exportFile.isEmpty()) return;
    }
    // The window deletes itself on closing, which can happen during Load or the modal run. The
    // guarded pointer then becomes null, hence the tests after both.
    QPointer<frmPreview> w = new frmPreview(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setModal(true);
    w->Init(job.viewType == RecordPrintJob::Design ? 1 : 0, job.templateFile, job.main, job.detail);
    if (job.viewType == RecordPrintJob::Preview) w->SetDirectToPrint(job.direct ? 1 : 0);
    if (job.viewType == RecordPrintJob::Workbook) w->SetExportExcel(1, exportFile);
    w->SetDataRSSub(job.detail2, nullptr);
    w->SetParms(nullptr, QString(), nullptr);
    for (auto it = job.parms.cbegin(); it != job.parms.cend(); ++it)
        w->AddParm(it.key(), it.value());
    w->Load();
    if (!w) return;
    // Stored here already, as the early returns below skip the second reading.
    job.printed = w->Printed();
    // A template that could not be opened or filled has said so: there is nothing to show.
    if (!w->Usable()) {
        w->close();
        return;
    }
    // Closed by the export's question, or printing at once and closing on its timer.
    if (!w->isVisible() && (w->Timer1->isActive() || w->property("closed").toBool())) return;
    if (const auto& run = mdlLinks::Records().runModal)
        run(*w);
    else
        w->exec();
    if (w) {
        job.printed = w->Printed();
        w->close();
    }
}

frmPreview* ShowReportPreview(QWidget* owner, const QString& templateFile, RptParmDict* parms,
                              const QString& title, const vgrid::FlexGrid* grid, long mode,
                              std::shared_ptr<vdb::Recordset> rs, std::shared_ptr<vdb::Recordset> rsSub) {
    // The window owns itself and is deleted when closed, so the caller must not delete it or use
    // the pointer after that.
    auto* w = new frmPreview(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->Init(mode == 1 ? 1 : 0, templateFile, std::move(rs), std::move(rsSub));
    w->SetParms(parms, title, grid);
    w->Load();
    w->show();
    return w;
}

} // namespace mdlRpt
