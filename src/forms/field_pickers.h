#pragma once
// The buttons beside field controls: "..." (and "X", after the collection has cleared the field)
// opens the picker of the field's lookup family and writes the pick into the field, and the button
// of a file field ("filepath", "gdpath") attaches a file. An attachment kept in the shared folder is
// only noted at the click; CommitAttachments copies it when the record is saved, under a name made
// from the file's own name with every folder part and ".." taken out, and never over another file;
// a save that does not land takes its copies back.
#include <QString>
#include <QStringList>

class ControlItem;
class ControlItems;

namespace mdlControl {

// The click of a button item (other items are passed over): file families attach a file, every
// other family opens its picker.
void ClickFieldButton(ControlItems& items, ControlItem* item);
// The pickers of the "..." buttons by lookup family.
void ClickPickButton(ControlItems& items, ControlItem* item);
// The attachment button of a file field.
void ClickFileButton(ControlItems& items, ControlItem* item);

// Whether attachments chosen since the last save wait to be copied.
bool HasPendingAttachments(const ControlItems& items);

// The copies one save made in the shared folder. Like a transaction: unless Keep() is called they are
// removed again when this goes (with the folders made for them), and the attachments wait for the
// next save.
class AttachmentCopies {
public:
    AttachmentCopies() = default;
    AttachmentCopies(AttachmentCopies&& other) noexcept;
    AttachmentCopies& operator=(AttachmentCopies&&) = delete;
    AttachmentCopies(const AttachmentCopies&) = delete;
    ~AttachmentCopies();

    // False when a copy failed; nothing of this save is left in the shared folder then.
    bool Ok() const { return m_why.isEmpty(); }
    // Why the copy failed, for the user.
    const QString& Why() const { return m_why; }
    // The files put into the shared folder.
    const QStringList& Files() const { return m_files; }
    // The record was saved: the copies stay and nothing waits any more.
    void Keep();

private:
    friend AttachmentCopies CommitAttachments(ControlItems& items);
    void undo();
    ControlItems* m_items = nullptr;
    QStringList m_files;
    QStringList m_folders; // made for the copies, deepest first
    QString m_why;
};

// Copies the attachments chosen since the last save into the shared folder; the record's save calls
// it before it writes the fields and keeps the copies once the record is written. A name taken
// meanwhile gets a free one and the field follows.
AttachmentCopies CommitAttachments(ControlItems& items);
// Forgets the attachments chosen since the last save (the record is not saved).
void DiscardAttachments(ControlItems& items);

} // namespace mdlControl
