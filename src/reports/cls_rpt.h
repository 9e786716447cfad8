#pragma once
// A tree of report templates: a node is a template (a ".tab" file or a row of RptList) or a folder
// of them. Filled from a folder on disk (Init) or from the rows of RptList by their parent links
// (InitEx). Each node owns its children, stored under text keys matched without regard to case.
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb

class clsRpt {
public:
    clsRpt() = default;
    clsRpt(const clsRpt&) = delete;
    clsRpt& operator=(const clsRpt&) = delete;

    QString key;
    qint32 ParentID = 0;
    QString Path;
    QString FileName;
    QString FilePathName;
    bool IsCheck = false;
    bool IsCal = false;
    bool IsFolder = false;
    clsRpt* Parent = nullptr; // back link, not owning
    qint32 OrderNo = 0;
    qint32 RptType = 0;
    qint32 Level = 0;

    clsRpt* GetParent() const { return Parent; }
    // One child per remaining row of rs, each with its child rows read through db. Stops at the
    // first failure, keeping what was added.
    void InitEx(vdb::Vollex11Conn& db, vdb::Recordset& rs);
    // A key no child of this node holds yet, as decimal digits.
    qint32 GetRptKey() const;
    // The folder's ".tab" files and sub-folders, recursively. Stops at the first failure.
    void Init(const QString& folder);
    // Appends a child, first removing a child with the same file name and one with the same key
    // (removed by the key as collection key, so a child put in by AddNew fails the call).
    void Add(std::unique_ptr<clsRpt> cRpt);
    // Inserts before iBefore, else after iAfter (positions from 1), else at the end; refused (null)
    // when the key exists. Stored under the key followed by "K".
    clsRpt* AddNew(std::unique_ptr<clsRpt> cRpt, int iBefore, int iAfter);
    void ReName(clsRpt*, const QString&) {}
    void Clear() { m_children.clear(); }
    // By position from 1 or by collection key; a missing one fails (vb::VbError).
    clsRpt& Item(int index) const;
    clsRpt& Item(const QString& collectionKey) const;
    // The first node with the key, depth-first through folders; null when none.
    clsRpt* FindItem(const QString& vntIndexKey) const;
    int Count() const { return int(m_children.size()); }
    void Remove(int index);
    void Remove(const QString& collectionKey);
    void RemoveByFileName(const QString& sFileName);
    clsRpt* GetRptByFileName(const QString& sFileName) const;
    bool IsExist(const QString& sFileName) const { return GetRptByFileName(sFileName) != nullptr; }
    bool IsExistEx(const QString& sKey) const;
    // The children in order.
    std::vector<clsRpt*> Children() const;
    qint32 GetTotalPageNumber() const;
    // Adds the page numbers of the files below this node (folders add theirs); fails on overflow.
    void GetTotalPageNumberEx(qint32& lTotalPageNumber) const;
    // The node's path from the root, joined with "/".
    QString GetFileName() const;
    qint32 PageNumber() const { return m_pageNumber; }
    void SetPageNumber(qint32 n) { m_pageNumber = n; }
    qint32 StartPageNumber() const { return m_startPageNumber; }
    void SetStartPageNumber(qint32 n) { m_startPageNumber = n; }

private:
    int indexOfKey(const QString& collectionKey) const;
    int indexOfNodeKey(const QString& nodeKey) const;
    std::vector<std::pair<QString, std::unique_ptr<clsRpt>>> m_children;
    std::vector<std::unique_ptr<clsRpt>> m_orphans; // handed back by AddNew though refused
    qint32 m_pageNumber = 0;
    qint32 m_startPageNumber = 0;
};
