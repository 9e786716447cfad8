/*
 * Builds, searches and edits a tree in which a node holds its children as ordered pairs of
 * collection key and owned node. Two keys are in play: the collection key in the pair, matched
 * without case, and the node's own key, matched exactly. Add stores a child under its own key,
 * while AddNew appends "K" to it, so a lookup has to use the key that fits how the child came in.
 * Init and InitEx fill a level through Add and then call themselves on the new folder node.
 */
#include "reports/cls_rpt.h"

#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QDir>
#include <cmath>
#include <limits>

namespace {

// The leading number of a text, rounded to a whole number; 0 when there is none.
qint32 RptTreeNumber(const QVariant& v) {
    const QString t = v.toString().trimmed();
    int end = 0;
    // A sign counts only in first place. "12.6abc" is cut to "12.6" and gives 13, while "1.2.3" is
    // taken whole, fails to convert and gives 0.
    while (end < t.size() &&
           (t[end].isDigit() || t[end] == '.' || ((t[end] == '-' || t[end] == '+') && end == 0)))
        ++end;
    bool ok = false;
    const double d = t.left(end).toDouble(&ok);
    return ok ? qint32(std::llround(d)) : 0;
}

// Does not return, so callers can use their index right after the check without a further branch.
[[noreturn]] void RptTreeMissing(const QString& what) {
    throw vb::VbError(vb::ErrNo::SubscriptOutOfRange, QStringLiteral("模板树中没有该项：") + what);
}

} // namespace

// Position from 0, or -1. It looks at the stored key, so a child that AddNew took with key "7" is
// found here as "7K" or "7k".
int clsRpt::indexOfKey(const QString& collectionKey) const {
    for (int i = 0; i < int(m_children.size()); ++i)
        if (m_children[size_t(i)].first.compare(collectionKey, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Looks at the node's own key instead: the same child is found here as "7", and case counts.
int clsRpt::indexOfNodeKey(const QString& nodeKey) const {
    for (int i = 0; i < int(m_children.size()); ++i)
        if (m_children[size_t(i)].second->key == nodeKey) return i;
    return -1;
}

void clsRpt::InitEx(vdb::Vollex11Conn& db, vdb::Recordset& rs) {
    try {
        for (; !rs.EOF_(); rs.MoveNext()) {
            auto node = std::make_unique<clsRpt>();
            const qint32 id = RptTreeNumber(rs.Value(QStringLiteral("ID")));
            // ID 12 becomes the key "12K", which Add also uses as the collection key.
            node->key = QString::number(id) + QLatin1Char('K');
            const QVariant file = rs.Value(QStringLiteral("FileName"));
            node->FileName = file.isValid() && !file.isNull() ? file.toString() : QString();
            node->RptType = RptTreeNumber(rs.Value(QStringLiteral("RptType")));
            node->OrderNo = RptTreeNumber(rs.Value(QStringLiteral("OrderNo")));
            // The plain pointer stays good after the move, because the node keeps its heap address
            // when m_children grows.
            clsRpt* added = node.get();
            Add(std::move(node));
            auto children = db.OpenOrRaise(
                QStringLiteral("Select * From RptList Where ParentID=? Order By OrderNo"), {qlonglong(id)});
            if (children && !children->EOF_()) {
                // Only a row with child rows becomes a folder. An exception raised inside the
                // nested call is caught there, so this level goes on with its next row.
                added->IsFolder = true;
                added->InitEx(db, *children);
            }
        }
    } catch (const std::exception&) {
        // The tree keeps what was read before the failure.
    }
}

qint32 clsRpt::GetRptKey() const {
    // Starts at the count plus one and climbs past taken keys: with "1" and "3" left after a
    // removal, 3 is taken and the result is 4.
    qint32 n = qint32(m_children.size()) + 1;
    while (indexOfKey(QString::number(n)) >= 0)
        ++n;
    return n;
}

void clsRpt::Init(const QString& folder) {
    try {
        const QDir dir(folder);
        if (!dir.exists()) return;
        for (const QString& name : dir.entryList({QStringLiteral("*.tab")}, QDir::Files, QDir::Unsorted)) {
            auto node = std::make_unique<clsRpt>();
            node->key = QString::number(GetRptKey());
            node->FileName = name;
            Add(std::move(node));
        }
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
            auto node = std::make_unique<clsRpt>();
            node->key = QString::number(GetRptKey());
            node->FileName = name;
            node->IsFolder = true;
            clsRpt* added = node.get();
            Add(std::move(node));
            // FileName holds the bare name, so the full path for the next level comes from dir.
            added->Init(dir.filePath(name));
        }
    } catch (const std::exception&) {
    }
}

void clsRpt::Add(std::unique_ptr<clsRpt> cRpt) {
    if (IsExist(cRpt->FileName)) RemoveByFileName(cRpt->FileName);
    // By the key as collection key: a child that AddNew stored under its key and "K" fails here.
    if (IsExistEx(cRpt->key)) Remove(cRpt->key);
    // Catches a collection key held by a child whose own key differs: "7" stored by AddNew as "7K"
    // blocks a new node with the key "7K". A child with the same file name has already been
    // removed by then.
    if (indexOfKey(cRpt->key) >= 0) throw vb::VbError(457, QStringLiteral("模板树中已有该键：") + cRpt->key);
    cRpt->Parent = this;
    const QString k = cRpt->key;
    m_children.emplace_back(k, std::move(cRpt));
}

clsRpt* clsRpt::AddNew(std::unique_ptr<clsRpt> cRpt, int iBefore, int iAfter) {
    // On this refusal the node passed in is destroyed with the parameter, so the caller must not
    // keep a pointer to it.
    if (IsExistEx(cRpt->key)) return nullptr;
    const QString collectionKey = cRpt->key + QLatin1Char('K');
    clsRpt* node = cRpt.get();
    // A collection key already in use keeps the node out; it is still handed back.
    if (indexOfKey(collectionKey) >= 0) {
        // m_orphans keeps the returned pointer valid as long as this node lives, but Count and the
        // lookups do not see the node.
        m_orphans.push_back(std::move(cRpt));
        return node;
    }
    const int n = Count();
    auto at = m_children.end();
    // With three children, iBefore = 2 inserts ahead of the second and iAfter = 2 behind it. A
    // position outside 1 to n is ignored.
    if (iBefore >= 1 && iBefore <= n)
        at = m_children.begin() + (iBefore - 1);
    else if (iAfter >= 1 && iAfter <= n)
        at = m_children.begin() + iAfter;
    m_children.emplace(at, collectionKey, std::move(cRpt));
    return node;
}

clsRpt& clsRpt::Item(int index) const {
    if (index < 1 || index > Count()) RptTreeMissing(QString::number(index));
    return *m_children[size_t(index - 1)].second;
}

clsRpt& clsRpt::Item(const QString& collectionKey) const {
    const int i = indexOfKey(collectionKey);
    if (i < 0) RptTreeMissing(collectionKey);
    return *m_children[size_t(i)].second;
}

clsRpt* clsRpt::FindItem(const QString& vntIndexKey) const {
    for (const auto& [k, child] : m_children) {
        // Compares the node's own key, so a "K" appended by AddNew is not part of the search text.
        if (child->key == vntIndexKey) return child.get();
        if (child->IsFolder)
            if (clsRpt* found = child->FindItem(vntIndexKey)) return found;
    }
    return nullptr;
}

void clsRpt::Remove(int index) {
    if (index < 1 || index > Count()) RptTreeMissing(QString::number(index));
    // Destroys the child with everything below it, and later positions move down by one.
    m_children.erase(m_children.begin() + (index - 1));
}

void clsRpt::Remove(const QString& collectionKey) {
    const int i = indexOfKey(collectionKey);
    if (i < 0) RptTreeMissing(collectionKey);
    m_children.erase(m_children.begin() + i);
}

void clsRpt::RemoveByFileName(const QString& sFileName) {
    for (size_t i = 0; i < m_children.size(); ++i) {
        clsRpt& child = *m_children[i].second;
        if (child.FileName == sFileName) {
            Remove(child.key);
            // Remove has destroyed child and shifted the vector, so neither the reference nor the
            // loop may be used any further.
            return;
        }
        if (child.IsFolder) child.RemoveByFileName(sFileName);
    }
}

clsRpt* clsRpt::GetRptByFileName(const QString& sFileName) const {
    // Looks at direct children only and with exact case, which also limits IsExist and the
    // replacement in Add to this level.
    for (const auto& [k, child] : m_children)
        if (child->FileName == sFileName) return child.get();
    return nullptr;
}

bool clsRpt::IsExistEx(const QString& sKey) const {
    return indexOfNodeKey(sKey) >= 0;
}

std::vector<clsRpt*> clsRpt::Children() const {
    std::vector<clsRpt*> out;
    out.reserve(m_children.size());
    for (const auto& [k, child] : m_children)
        out.push_back(child.get());
    return out;
}

qint32 clsRpt::GetTotalPageNumber() const {
    qint32 total = 0;
    GetTotalPageNumberEx(total);
    return total;
}

void clsRpt::GetTotalPageNumberEx(qint32& lTotalPageNumber) const {
    for (const auto& [k, child] : m_children) {
        if (child->IsFolder) {
            // One running total passes through the recursion, and a folder's own page number is
            // not added: files of 3 and 4 pages in a folder beside a file of 5 give 12.
            child->GetTotalPageNumberEx(lTotalPageNumber);
            continue;
        }
        qint32 sum = 0;
        if (__builtin_add_overflow(lTotalPageNumber, child->m_pageNumber, &sum))
            throw vb::VbError(vb::ErrNo::Overflow, QStringLiteral("页数合计溢出"));
        lTotalPageNumber = sum;
    }
}

QString clsRpt::GetFileName() const {
    // The root contributes its FileName without a leading slash. With an empty root name, a file
    // "b.tab" in folder "A" gives "/A/b.tab".
    if (!Parent) return FileName;
    return Parent->GetFileName() + QLatin1Char('/') + FileName;
}
