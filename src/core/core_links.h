#pragma once
// Every call core makes into the layers above it, in one place. Core shows no window and knows no
// settings: the program fills these links at start-up (src/main.cpp); tests fill them through the
// same struct, keeping the previous links with KeepLinks. An empty link has the default named here.
#include "core/dates.h"
#include "core/file_dialogs.h"
#include "core/input_box.h"
#include "core/msg_box.h"

#include <QDateTime>
#include <functional>
#include <memory>

struct CoreLinks {
    MsgBoxHandler msgBox;     // empty: the text goes to stderr, the default button answers
    InputBoxHandler inputBox; // empty: every box counts as cancelled
    std::shared_ptr<mdlFile::FileDialogProvider> fileDialogs; // null: every dialog is cancelled
    mdlFile::DefaultFolderSource defaultFolder;        // the user's folders of the file dialogs; empty: none
    std::function<QDateTime()> now;                    // empty: the system clock
    std::function<mdlSystem::WorkPeriod()> workPeriod; // empty: the year and month of now
};

namespace mdlLinks {

CoreLinks& Core();

// Restores a layer's links when it goes out of scope (tests, and callers that swap one link).
template <class Links> class KeepLinks {
public:
    explicit KeepLinks(Links& links) : m_links(links), m_saved(links) {}
    ~KeepLinks() { m_links = std::move(m_saved); }
    KeepLinks(const KeepLinks&) = delete;
    KeepLinks& operator=(const KeepLinks&) = delete;

private:
    Links& m_links;
    Links m_saved;
};

} // namespace mdlLinks
