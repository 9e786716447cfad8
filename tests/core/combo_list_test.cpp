// The saved combo-box list rule: newest first, no case-blind duplicates, at most eight.
#include "core/combo_list.h"

#include <gtest/gtest.h>

namespace {

// A match in any case returns its index and leaves the list alone: H gives 7 and h stays last. A
// new text goes in at 0, and when eight are already there the last one drops off.
TEST(ComboBoxList, FindsOrInsertsFirstAndKeepsEight) {
    struct Case {
        QStringList before;
        QString text;
        int index;
        QStringList after;
    };
    const QStringList eight{"a", "b", "c", "d", "e", "f", "g", "h"};
    const Case cases[] = {
        {{}, "x", 0, {"x"}},
        {{"abc", "Def"}, "def", 1, {"abc", "Def"}},
        {{"abc", "DEF", "def"}, "Def", 1, {"abc", "DEF", "def"}},
        {{"abc"}, "abd", 0, {"abd", "abc"}},
        {eight, "H", 7, eight},
        {eight, "i", 0, {"i", "a", "b", "c", "d", "e", "f", "g"}},
        {{"a", "b"}, "", 0, {"", "a", "b"}},
    };
    for (const Case& c : cases) {
        // The call edits the list in place, so each row works on a copy.
        QStringList items = c.before;
        EXPECT_EQ(mdlControl::AddToComboBoxList(items, c.text), c.index) << c.text.toStdString();
        EXPECT_EQ(items, c.after) << c.text.toStdString();
    }
}

} // namespace
