#pragma once
// What the record windows ask of the layers above them (pictures, stock, reports, import and
// export, the designer). The program fills these links at start-up (program_links.cpp); tests fill
// them through the same struct. An empty link means the function is not available yet, and the
// caller says so.
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class ControlItems;
class clsMtl;
class QDialog;
class QListWidget;
class QTextBrowser;
class QWidget;
namespace mdlDoc {
struct TabOrder;
}
namespace vdb {
class Recordset;
}
namespace vgrid {
class FlexGrid;
}

// What the record input window hands to the preview window to print or design one record.
struct RecordPrintJob {
    enum Mode { Preview = 0, Design = 1, Workbook = 2, Word = 3 };
    int viewType = Preview; // 0 preview and print, 1 the template in the designer, 2 a workbook, 3 Word
    bool direct = false;  // print without showing the preview
    QString templateFile; // the report template
    QString connection;   // the account set's connection text (no password)
    std::shared_ptr<vdb::Recordset> main, detail;
    std::shared_ptr<vdb::Recordset> detail2; // a further detail list (payment orders: cost rows)
    QVariantMap parms;                       // the values the template cells read, lower-case keys
    mutable bool printed = false;            // the preview's answer: something was printed or written
};

struct RecordsLinks {
    // Opens the order behind the current row of an order list in the order window (operation 3 edit,
    // 5 approve, 1 view), or a new order of the type (2 add, 18 add like); empty: orders cannot be
    // opened yet.
    // `saved` is told the order's ID after each save of the window.
    std::function<void(long operation, long orderType, vgrid::FlexGrid* grid,
                       std::function<void(qint64 orderID)> saved)>
        openOrderRow;
    // Runs a record window modally (tests drive it here); empty: the window's own exec().
    std::function<void(QDialog&)> runModal;
    // The contract roll-up of the business rules (mdlControl::UpdateHTLR): recomputes the payment,
    // receipt, balance and profit figures of the contract parentID of parentTable ("HTB") after a
    // change of the row childID of childTable ("HT_FKB"). Runs inside the caller's transaction and
    // raises a failure. Empty until the contract rules are built: the approval of a contract payment
    // then writes an information-log line and leaves the contract's figures as they are.
    std::function<void(const QString& parentTable, int parentID, const QString& childTable, int childID)>
        updateHTLR;
    // The table that holds the lines of orders of a kind (mdlJxc::GetOrderDetailTblName of the order
    // model). Empty until the order model is built: deleting a record then leaves the lines of the
    // orders listed in its property tabs (an information-log line says so).
    std::function<QString(int orderType)> orderDetailTable;
    // Prints one order of a kind, found by its number, through a print template straight to the
    // printer (the order list's batch print); returns normally whatever happens, failures logged.
    // Empty: "功能暂未提供".
    std::function<void(long orderType, const QString& code, const QString& templatePath)> printOrder;
    // The layout designer's choice of another record layout (GridType) for groups of a group
    // table: the list's kind, module and base kind, the group's current layout and its name;
    // nothing when the user cancels. Empty: the designer is not available yet.
    std::function<std::optional<int>(QWidget* owner, int gridType, int softID, int baseGridType, int current,
                                     const QString& groupName)>
        pickGroupGridType;
    // The asset split dialog (dlgSplit of the equipment plans): splits the asset record of the
    // record set (of the list's kind gridType) into pieces and saves them; 1 when a split was saved.
    // Empty until that dialog is built: the list's "资产拆分" says so after its checks.
    std::function<int(std::shared_ptr<vdb::Recordset> asset, long gridType, QWidget* owner)> splitEquip;
    // The advanced query window over a kind's search columns (grid type, message id, the current
    // record, the group table). True after OK with the condition and its bound values; false when
    // cancelled. Empty: "【高级查询】功能暂未提供。"
    std::function<bool(QWidget* owner, int gridType, int msgID, vdb::Recordset* current,
                       const QString& tableGroup, QString& cond, QVariantList& values)>
        advancedSearch;

    // ---- the property tabs of the list window ----
    // Fills the thumbnail list with the picture rows of a record (empty: the list stays empty and
    // the tab shows its file table).
    std::function<void(QListWidget* list, vdb::Recordset* rows)> loadPictureList;
    // The attachment list of a record (the saving mode is not the thumbnail list): the rows into the
    // file table and their gallery page into the browser. Empty: the file table alone is loaded.
    std::function<void(QTextBrowser* browser, vgrid::FlexGrid* files, vdb::Recordset* rows)> loadHttpPic;
    // A picture or file command of a record's picture tab: action "add" (addMode 1: from the
    // document camera), "rename", "delete", "editFile", "deleteFiles", "setPhoto", "open",
    // "setImgUrl", "preview"; the thumbnail list, the file table, the picture table, the owning
    // record, the record kind's table, the picture group, the tab's caption and the attachments'
    // folder (attachPath's in the attachment-list mode). True when it changed something.
    // Empty: "【图片】功能暂未提供。"
    std::function<bool(const QString& action, QWidget* owner, QListWidget* list, vgrid::FlexGrid* files,
                       const QString& table, qint64 ownerID, const QString& mainTable, long groupID, int addMode,
                       const QString& tabCaption, const QString& folder)>
        pictureCommand;
    // The folder under which a record's attachments are filed in the attachment-list mode: the
    // record's name, a suffix, the tab's caption and the path mode (ImgPath). Empty: the record's name.
    std::function<QString(const QString& recordName, const QString& suffix, const QString& tabCaption, int mode)>
        attachPath;
    // The order window for an order row of a tab (modal): 1 when the order was saved, else 2; the
    // header then holds the saved order's Code (the tab adds or refreshes its row itself, so the
    // window does not report back through OrderRowTarget in this case). Empty: "【单据】功能暂未提供。"
    std::function<long(mdlDoc::TabOrder& header, long msgID, QWidget* owner)> showTabOrder;
    // The order window for an order of an approval worklist (modal, opened to approve it): the order
    // of the kind with that ID; 1 when the approval was recorded, else 2. Empty: "【单据】功能暂未提供。"
    std::function<long(long orderType, long orderID, long needAuth, QWidget* owner)> openOrderForAuth;
    // The after-save rules of the business rules for one saved row (UpdateRelData): the field
    // controls of the input window that saved it (none from a list), its table, the owning record's
    // ID, the row's own ID (0 when the caller gives none) and the caller's page grid (or none); then
    // the column formulas of a grid type applied to one saved row (ApplyGridFunc): table, row ID,
    // grid type, group table ("" when none) and owning record ID (0 when none). Both run inside the
    // caller's transaction and raise a failure. Empty: nothing is recomputed. And the partner
    // totals of an order.
    std::function<void(ControlItems* items, const QString& table, qint64 objID, qint64 recordID,
                       vgrid::FlexGrid* grid)>
        updateRelData;
    std::function<void(const QString& table, qint64 id, long gridType, const QString& groupTable,
                       qint64 objID)>
        applyGridFunc;
    std::function<void(const mdlDoc::TabOrder& order)> updateCrmInfoByOrder;
    // The derived bill of a saved record (mdlJxc::BuildRelOrder): the source's order type and code,
    // the issuing warehouse, the derived bill's order type, the page grid whose material lines it
    // takes and the bill date ("yyyy-MM-dd"). It saves the bill, tells the user and opens it; it runs
    // after the source's save has landed. Empty until order saving is built: no bill is made and an
    // information-log line says so.
    std::function<void(long sourceType, const QString& code, const QString& outCK, long targetType,
                       vgrid::FlexGrid* grid, const QString& date)>
        buildRelOrder;
    // An order of JXC_Order approved for good, inside the approval's transaction (raises on failure):
    // a purchase or sales order's advance becomes a payment or receipt bill of its own. Empty: nothing
    // more happens.
    std::function<void(int recordID)> orderAudited;
    // Imports rows into a tab's table for the record (the import dialog); empty: "【导入】功能暂未提供。"
    std::function<void(QWidget* owner, qint64 recordID, int gridType, const QString& mainTable,
                       const QString& tabTable, vgrid::FlexGrid* grid, const QString& caption)>
        importPropRows;
    // Exports a grid (the export dialog); empty: "【导出】功能暂未提供。"
    std::function<void(QWidget* owner, vgrid::FlexGrid* grid, const QString& caption)> exportGrid;
    // The stock of a material per warehouse, as the tip over a material line shows it (empty: no tip).
    std::function<QString(const QString& materialCode)> stockTip;
    // The property-tab settings dialog of a tab set (modeless); empty: "【属性页显示设置】功能暂未提供。"
    std::function<void(QWidget* owner, long kind, long propID)> propTabSettings;
    // Opens the attached file of a record (the record set of the input window, its table); empty:
    // "【打开附件】功能暂未提供。"
    std::function<void(vdb::Recordset* rs, const QString& table)> openAttachFileByRs;
    // The form layout designer for a grid type (modal): 1 when closed with OK; empty: "【设计】功能暂未提供。"
    std::function<long(QWidget* owner, int gridType, long softID)> designLayout;

    // ---- what the list window's commands hand to later layers; each empty link is told as
    // "【…】功能暂未提供。" by the command that needs it ----
    // The export of one chosen column of a grid (exportGrid exports them all).
    std::function<void(QWidget* owner, vgrid::FlexGrid* grid, const QString& caption)> exportField;
    // The import dialog of a kind's records (group, grid type, group table, table, list grid, caption).
    std::function<void(QWidget* owner, long groupID, long gridType, const QString& tableGroup,
                       const QString& table, vgrid::FlexGrid* grid, const QString& caption)>
        importRecords;
    // The import of a group table (may be empty) and a table from an exported file.
    std::function<void(const QString& tableGroup, const QString& table, const QString& propTables)> importTable;
    // The report browser (-1: every report).
    std::function<void(int reportType)> showReport;
    // The depreciation summary of an asset record; the monthly depreciation run.
    std::function<QString(std::shared_ptr<vdb::Recordset> asset)> depreciationText;
    std::function<void()> monthlyDepreciation;
    // Counts the report reminders again (mode, report index list), after the plan states changed.
    // Empty: no recount.
    std::function<void(int mode, const QString& indexList)> calcTipCount;
    // Opens the attached file of the grid's current row (folder may be empty).
    std::function<void(vgrid::FlexGrid* grid, const QString& folder, const QString& table)> openAttachment;
    // The business rules' runs: the forced recalculation of a table, the automatic scrapping, the
    // daily rent and the detail records of registered assets.
    std::function<void(const QString& table)> autoCalc;
    std::function<void()> equipAutoScrap;
    std::function<void()> equipAutoRent;
    std::function<void(vgrid::FlexGrid* grid, long gridType)> equipAutoDetails;
    // The preview window: prints, previews or designs the job modally over owner. Empty: printing
    // says "【打印】功能暂未提供。" after its checks.
    std::function<void(QWidget* owner, const RecordPrintJob& job)> printPreview;
    // The goods catalogue as a single-pick picker for parent (its SetMtl gets the goods); modal
    // waits for it to close. Empty: "【物料选择】功能暂未提供。"
    std::function<void(QWidget* parent, bool modal)> showGoods;
    // The shared goods catalogue as the picker of an input window's page: the taken goods reach
    // parent's InsertMtl (mdlDoc::PickTarget); start is the page's current line (null when none).
    // Empty: "【物料选择】功能暂未提供。"
    std::function<void(QWidget* parent, const clsMtl* start)> showPageGoods;
    // The related-bill picker over the page table (its date column and list grid type); its rows go
    // to the window's page. Empty: "【引用单据】功能暂未提供。"
    std::function<void(QWidget* parent, const QString& table, const QString& dateCode, int gridType)>
        showRelOrder;
    // Prints a grid through a report template (grid type, grid, rights id, template file).
    // Empty: "【打印】功能暂未提供。"
    std::function<void(int gridType, vgrid::FlexGrid* grid, long msgID, const QString& templateFile)>
        printPreviewGrid;
};

namespace mdlLinks {

RecordsLinks& Records();

} // namespace mdlLinks
