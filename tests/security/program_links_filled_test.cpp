// After the program's start-up installation of its links, every link of every layer leads
// somewhere (a link left empty is a feature that silently does nothing, or a field that stays
// blank), and every window the shipped navigation opens by name has its opener registered.
#include "accounts/accounts_links.h"
#include "app/app_links.h"
#include "core/core_links.h"
#include "data/data_links.h"
#include "forms/forms_links.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "program_links.h"
#include "records/input/save_steps.h"
#include "records/records_links.h"
#include "security/security_links.h"
#include "shell/command_layout.h"
#include "shell/extern_programs.h"
#include "shell/nav_recipe.h"
#include "shell/shell_links.h"
#include "stock/order_form/order_head.h"
#include "stock/order_form/order_lines_links.h"
#include "support/test_dirs.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// Runs the start-up installation and checks its result against two sources outside the code under
// test. The first test turns link structs into tables of name and filled state, then holds each
// table against the member names that declaredMembers() reads out of the header's own text. The
// second gathers command ids from the bars, the catalogue and a configuration database, and
// follows each through its recipe to an entry in navWindows. Both work on program-wide link
// objects, so the order is fixed: make the keepers, install, then read.
struct Member {
    QString name;
    bool filled;
};
// Takes the name and the state from one token, so the two cannot drift apart: LINK(c, msgBox)
// becomes Member{"msgBox", bool(c.msgBox)}. The state is read at the moment the Member is built; a
// link filled later does not change it.
#define LINK(links, m) Member{QStringLiteral(#m), bool(links.m)}

// The member names a struct of a header declares (comments and template arguments left out).
QStringList declaredMembers(const char* header, const QString& structName) {
    QFile f(vrtest::SourcePath(header));
    // The failure values hold angle brackets, which no member name can. The comparison in the
    // caller therefore fails and prints the reason, where an empty list would say less.
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<unreadable>")};
    QString text = QString::fromUtf8(f.readAll());
    // Comments go before any scanning, since a brace, comma or semicolon inside one would be taken
    // for code. Only the // form is removed, so a block comment inside a struct would be read as
    // declarations.
    text.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    // The header must write the name, one space and the brace on the same line. The brace in the
    // search text keeps a forward declaration or a longer name with the same beginning from
    // matching.
    const int open = text.indexOf(QStringLiteral("struct ") + structName + QStringLiteral(" {"));
    if (open < 0) return {QStringLiteral("<no struct>")};
    // Starts on the struct's own opening brace, which brings depth to 1 and is not copied. Inner
    // braces raise and lower depth above that, so only the brace that closes the struct brings it
    // back to 0 and ends the scan.
    int depth = 0, at = text.indexOf(u'{', open);
    QString body;
    int angle = 0;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == u'{' && ++depth == 1) continue;
        if (c == u'}' && --depth == 0) break;
        // The order of these three lines drops both brackets along with what they enclose: angle
        // rises before the test and falls after it. "std::function<void(int, long)> f" is left as
        // "std::function f", so the commas and parentheses of a signature never reach the
        // splitting below. A lone ">" or "->" in the struct would take angle below 0 and upset the
        // count.
        if (c == u'<') ++angle;
        if (angle == 0) body += c;
        if (c == u'>') --angle;
    }
    QStringList names;
    // Cuts the default value off first, so "int a = 1" counts as "int a" and a word in the default
    // is not taken for the name.
    for (QString decl : body.split(u';')) {
        decl = decl.section(u'=', 0, 0).trimmed();
        // With the template arguments gone, a parenthesis that is still there marks a function or
        // constructor, which is no link.
        if (decl.isEmpty() || decl.contains(u'(')) continue;
        for (const QString& part : decl.split(u',')) {
            // The name is the last identifier of each part: "std::function f" gives std, function,
            // f, and f is kept. "int a, b" is split at the comma and gives both a and b.
            const auto words = QRegularExpression(QStringLiteral("[A-Za-z_]\\w*")).globalMatch(part);
            QString last;
            for (auto it = words; it.hasNext();)
                last = it.next().captured();
            if (!last.isEmpty()) names << last;
        }
    }
    return names;
}

// structName serves twice: as the text to find in the header and as the prefix of the names in
// kEmptyByDesign. It is therefore written without its namespace, as in ExternLinks.
struct LinkSet {
    const char* header;
    QString structName;
    std::vector<Member> members;
};

// Links that stay empty at start-up on purpose: the default named in their header is the real
// behaviour, or the window that fills them does so itself once it exists.
const std::set<QString> kEmptyByDesign{
    QStringLiteral("CoreLinks.now"),          // the system clock
    QStringLiteral("CoreLinks.workPeriod"),   // the year and month of now
    QStringLiteral("AppLinks.mainWindow"),    // linked by the main window once it is made
    QStringLiteral("AppLinks.endProgram"),    // the application's own exit
    QStringLiteral("AccountsLinks.runModal"), // the dialog's own exec()
    QStringLiteral("RecordsLinks.runModal"),  // the window's own exec()
    QStringLiteral("ExternLinks.startProgram"), // the system's process start
    QStringLiteral("ExternLinks.openTarget"),   // the desktop's handler
    QStringLiteral("FormsLinks.loadCmbList"),   // mdlSystem::LoadCmbList itself
};
TEST(ProgramLinks, EveryLinkOfEveryLayerLeadsSomewhereAfterStartUp) {
    // The keepers must come before InstallProgramLinks(); made after it, they would be handed
    // links that are already changed. Each struct read below has its keeper here, so a new one
    // needs both.
    mdlLinks::KeepLinks<CoreLinks> core(mdlLinks::Core());
    mdlLinks::KeepLinks<AppLinks> app(mdlLinks::App());
    mdlLinks::KeepLinks<DataLinks> data(mdlLinks::Data());
    mdlLinks::KeepLinks<FormsLinks> forms(mdlLinks::Forms());
    mdlLinks::KeepLinks<AccountsLinks> accounts(mdlLinks::Accounts());
    mdlLinks::KeepLinks<SecurityLinks> security(mdlLinks::Security());
    mdlLinks::KeepLinks<ShellLinks> shell(mdlLinks::Shell());
    mdlLinks::KeepLinks<RecordsLinks> records(mdlLinks::Records());
    mdlLinks::KeepLinks<mdlSystem::ExternLinks> external(mdlSystem::Extern());
    mdlLinks::KeepLinks<mdlDoc::InputSaveSteps> save(mdlDoc::InputSave());
    mdlLinks::KeepLinks<mdlOrderForm::OrderLineLinks> lines(mdlOrderForm::LineLinks());
    mdlLinks::KeepLinks<mdlOrderForm::HeaderPickers> pickers(mdlOrderForm::HeaderPickerLinks());
    InstallProgramLinks(); // what main() does before anything else

    const CoreLinks& c = mdlLinks::Core();
    const AppLinks& a = mdlLinks::App();
    const DataLinks& d = mdlLinks::Data();
    const FormsLinks& f = mdlLinks::Forms();
    const SecurityLinks& s = mdlLinks::Security();
    const AccountsLinks& ac = mdlLinks::Accounts();
    const ShellLinks& sh = mdlLinks::Shell();
    const mdlSystem::ExternLinks& ex = mdlSystem::Extern();
    const RecordsLinks& r = mdlLinks::Records();
    const mdlDoc::InputSaveSteps& is = mdlDoc::InputSave();
    const mdlOrderForm::OrderLineLinks& ol = mdlOrderForm::LineLinks();
    const mdlOrderForm::HeaderPickers& hp = mdlOrderForm::HeaderPickerLinks();
    // Built after the installation because LINK reads each state at once. Members stand in the
    // order of their declaration, which the comparison below relies on. navWindows is a container
    // and not a single link, so it counts as filled when it has at least one entry.
    const std::vector<LinkSet> sets{
        {"/src/core/core_links.h", QStringLiteral("CoreLinks"),
         {LINK(c, msgBox), LINK(c, inputBox), LINK(c, fileDialogs), LINK(c, defaultFolder), LINK(c, now),
          LINK(c, workPeriod)}},
        {"/src/app/app_links.h", QStringLiteral("AppLinks"),
         {LINK(a, mainWindow), LINK(a, createMainWindow), LINK(a, loginBeforeMainWindow), LINK(a, showWzdFile),
          LINK(a, endProgram), LINK(a, openTarget), LINK(a, startProgram), LINK(a, initGridDispFromDB)}},
        {"/src/data/data_links.h", QStringLiteral("DataLinks"),
         {LINK(d, permissions), LINK(d, verifyPassword), LINK(d, calcEquipSBAmount), LINK(d, refreshGridTotalRow),
          LINK(d, groupDialog), LINK(d, procExportExcel), LINK(d, procExport), LINK(d, inputTreeEntry), LINK(d, importEntries),
          LINK(d, reloadDictionaries), LINK(d, loadCmbList), LINK(d, showWarehouseRights)}},
        {"/src/forms/forms_links.h", QStringLiteral("FormsLinks"),
         {LINK(f, loadCmbList), LINK(f, httpUrl), LINK(f, loadPicFromUrl), LINK(f, isTypeListKey),
          LINK(f, buttonClick), LINK(f, memberDiscountRate), LINK(f, setObjCtrlText), LINK(f, showSelRecord),
          LINK(f, getTypeListIDByField), LINK(f, updateCtrlCodeByName)}},
        {"/src/security/security_links.h", QStringLiteral("SecurityLinks"), {LINK(s, showUserRecords), LINK(s, prepareWhileLoginWaits)}},
        {"/src/accounts/accounts_links.h", QStringLiteral("AccountsLinks"),
         {LINK(ac, closeDocuments), LINK(ac, showWzdFileWindow), LINK(ac, runModal), LINK(ac, offerBackup),
          LINK(ac, openTarget)}},
        {"/src/shell/shell_links.h", QStringLiteral("ShellLinks"),
         {LINK(sh, newDocument), LINK(sh, prepareDocuments), LINK(sh, showRemind), Member{QStringLiteral("navWindows"), !sh.navWindows.empty()},
          LINK(sh, exportGrid), LINK(sh, mainCommand)}},
        {"/src/shell/extern_programs.h", QStringLiteral("ExternLinks"), {LINK(ex, startProgram), LINK(ex, openTarget)}},
        {"/src/records/records_links.h", QStringLiteral("RecordsLinks"),
         {LINK(r, openOrderRow),       LINK(r, runModal),         LINK(r, updateHTLR),
          LINK(r, orderDetailTable),   LINK(r, printOrder),       LINK(r, pickGroupGridType),
          LINK(r, splitEquip),         LINK(r, advancedSearch),   LINK(r, loadPictureList),
          LINK(r, loadHttpPic),        LINK(r, pictureCommand),   LINK(r, attachPath),     LINK(r, showTabOrder),
          LINK(r, openOrderForAuth),   LINK(r, updateRelData),    LINK(r, applyGridFunc),
          LINK(r, updateCrmInfoByOrder), LINK(r, buildRelOrder),  LINK(r, orderAudited),
          LINK(r, importPropRows),     LINK(r, exportGrid),       LINK(r, stockTip),
          LINK(r, propTabSettings),    LINK(r, openAttachFileByRs), LINK(r, designLayout),
          LINK(r, exportField),        LINK(r, importRecords),    LINK(r, importTable),
          LINK(r, showReport),         LINK(r, depreciationText), LINK(r, monthlyDepreciation),
          LINK(r, calcTipCount),       LINK(r, openAttachment),   LINK(r, autoCalc),
          LINK(r, equipAutoScrap),     LINK(r, equipAutoRent),    LINK(r, equipAutoDetails),
          LINK(r, printPreview),       LINK(r, showGoods),        LINK(r, showPageGoods),
          LINK(r, showRelOrder),       LINK(r, printPreviewGrid)}},
        {"/src/records/input/save_steps.h", QStringLiteral("InputSaveSteps"),
         {LINK(is, checkEquipIO), LINK(is, askBeforeWrite), LINK(is, saveProp), LINK(is, calcProp), LINK(is, afterSave)}},
        {"/src/stock/order_form/order_lines_links.h", QStringLiteral("OrderLineLinks"),
         {LINK(ol, gridImportMtl), LINK(ol, stockTakeFill)}},
        {"/src/stock/order_form/order_head.h", QStringLiteral("HeaderPickers"),
         {LINK(hp, vender), LINK(hp, customer), LINK(hp, employee), LINK(hp, oldCode), LINK(hp, goods),
          LINK(hp, typeDetail), LINK(hp, technician)}},
    };
    for (const LinkSet& set : sets) {
        QStringList listed;
        for (const Member& m : set.members) {
            // The check runs both ways: a link named in kEmptyByDesign must be empty, and any
            // other must be filled. The key is struct and member, such as "CoreLinks.now", so
            // equal member names in different structs stay apart.
            listed << m.name;
            const QString full = set.structName + u'.' + m.name;
            if (kEmptyByDesign.count(full))
                EXPECT_FALSE(m.filled) << full.toStdString() << " is filled now: take it off the list";
            else
                EXPECT_TRUE(m.filled) << full.toStdString() << " is empty after start-up";
        }
        // A link added to the struct is checked here too.
        EXPECT_EQ(listed.join(u' ').toStdString(),
                  declaredMembers(set.header, set.structName).join(u' ').toStdString())
            << set.header;
    }
}

// Every command id of the shipped bars, catalogue and navigation lists.
void collectIds(const std::vector<mdlCmdLayout::CmdEntry>& entries, std::set<long>* ids) {
    // An entry without a positive id is not collected, but its sub-entries are still walked. The
    // set is added to and never cleared, so calls for several bars build one collection in which a
    // shared id counts once.
    for (const mdlCmdLayout::CmdEntry& e : entries) {
        if (e.id > 0) ids->insert(e.id);
        collectIds(e.entries, ids);
    }
}

TEST(ProgramLinks, EveryWindowTheShippedNavigationNamesIsRegistered) {
    mdlLinks::KeepLinks<ShellLinks> shell(mdlLinks::Shell());
    mdlLinks::KeepLinks<CoreLinks> core(mdlLinks::Core());
    mdlLinks::KeepLinks<AppLinks> app(mdlLinks::App());
    mdlLinks::KeepLinks<DataLinks> data(mdlLinks::Data());
    mdlLinks::KeepLinks<FormsLinks> forms(mdlLinks::Forms());
    mdlLinks::KeepLinks<RecordsLinks> records(mdlLinks::Records());
    InstallProgramLinks();
    std::set<long> ids;
    collectIds(mdlCmdLayout::StoredMenuBar(), &ids);
    collectIds(mdlCmdLayout::StoredToolBar(), &ids);
    // Catalogue entries are read flat, by their own id, with the same rule that only positive ids
    // count.
    for (const mdlCmdLayout::CatalogueEntry& e : mdlCmdLayout::Catalogue())
        if (e.id > 0) ids.insert(e.id);
    vdb::Vollex11Conn cfg;
    cfg.DataSource = vrtest::BinaryPath("/Data/template/vrcfg.sys");
    ASSERT_TRUE(cfg.Open()) << cfg.LastError().toStdString();
    // toLong() gives 0 for a key that is not a number, so the test for a positive id drops such
    // rows as well. A table that cannot be read ends the test instead of quietly adding nothing.
    for (const char* table : {"ListViewPos", "ListRelViewPos"}) {
        vdb::RecordsetPtr rs = cfg.OpenRecordset(QStringLiteral("Select Key From %1").arg(QLatin1String(table)));
        ASSERT_TRUE(rs) << table;
        for (; !rs->EOF_(); rs->MoveNext())
            if (const long id = rs->Value(0).toString().toLong(); id > 0) ids.insert(id);
    }
    // Guards against a hollow pass: with few or no ids collected, the loop below would have next
    // to nothing to check.
    ASSERT_GT(ids.size(), 50u);
    const auto& windows = mdlLinks::Shell().navWindows;
    int named = 0;
    for (long id : ids) {
        const mdlNav::NavRecipe r = mdlNav::RecipeOf(id);
        // Only recipes that name a window and are of kind Window or Sibling need an opener; other
        // commands are passed over and not counted.
        if (r.window.isEmpty() || (r.kind != mdlNav::NavRecipe::Window && r.kind != mdlNav::NavRecipe::Sibling))
            continue;
        // Counted before the look-up, so a window without an opener counts too and the total below
        // shows how many were checked.
        ++named;
        // A name registered with an empty opener fails just like a missing one. The end() test
        // must come first, as it->second may not be read without an entry.
        const auto it = windows.find(r.window);
        EXPECT_TRUE(it != windows.end() && it->second)
            << "command " << id << " opens " << r.window.toStdString() << ", which no layer registers";
    }
    // Fails at ten or fewer, so a change that makes RecipeOf() name hardly any windows cannot pass
    // by having everything skipped.
    EXPECT_GT(named, 10);
}

} // namespace
