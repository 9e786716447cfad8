#pragma once
// What the record windows ask of the layers above them (pictures, stock, reports, import and
// export, the designer). The program fills these links at start-up (program_links.cpp); tests fill
// them through the same struct. An empty link means the function is not available yet, and the
// caller says so.
#include <functional>

class QDialog;

struct RecordsLinks {
    // Runs a record window modally (tests drive it here); empty: the window's own exec().
    std::function<void(QDialog&)> runModal;
};

namespace mdlLinks {

RecordsLinks& Records();

} // namespace mdlLinks
