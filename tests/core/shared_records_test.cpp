/*
 * Checks two record types that other code keys and copies. For clsProp it shows how the key is
 * formed and what that means when records go into a Collection, which refuses a second entry under
 * the same key. For clsRelInfo it fills the listed fields with distinct values, clones the record
 * and compares field by field, then changes the clone to prove that the source is not shared.
 */
#include "core/shared_records.h"
#include "core/vb_collections.h"
#include "platform/vb/vb_error.h"

#include <gtest/gtest.h>

TEST(SharedRecords, PropKeyFollowsTheTabPosition) {
    clsProp first, second;
    first.ID = 10;
    first.TabIndex = 3;
    second.ID = 99;
    second.TabIndex = 3;
    // The key is TabIndex followed by "K". The IDs 10 and 99 play no part, so two records on the
    // same tab position collide.
    EXPECT_EQ(first.key(), QStringLiteral("3K"));
    EXPECT_EQ(second.key(), first.key());
    // A fresh record has position 0 and therefore already a valid key, not an empty one.
    clsProp zero;
    EXPECT_EQ(zero.key(), QStringLiteral("0K"));

    Collection pages;
    pages.Add(QVariant::fromValue(std::make_shared<clsProp>(first)), first.key());
    // The refused Add must leave the collection as it was, with one entry that is still the first
    // record.
    EXPECT_THROW(pages.Add(QVariant::fromValue(std::make_shared<clsProp>(second)), second.key()),
                 vb::VbError);
    EXPECT_EQ(pages.Count(), 1);
    // Lookup ignores case: "3k" finds the entry stored under "3K".
    EXPECT_EQ(pages.Item(QStringLiteral("3k")).value<std::shared_ptr<clsProp>>()->ID, 10);
}

TEST(SharedRecords, RelInfoCloneIsIndependentAndComplete) {
    clsRelInfo src;
    src.ID = 1;
    src.RelID = 2;
    src.PropType = 3;
    src.CustomerID = 4;
    // The order here must match that of the copied array below, because the index ties the two
    // together. A new text field is only covered once it stands at the same place in both.
    QString* texts[] = {&src.name,         &src.PersonType,     &src.ProjectName, &src.RelContent,
                        &src.RelBeginTime, &src.RelTime,        &src.RelAddress,  &src.RelMode,
                        &src.RelType,      &src.RelName,        &src.RelResult,   &src.RelCourse,
                        &src.NextRelDate,  &src.NextRelContent, &src.BookinDate,  &src.Remark,
                        &src.Title,        &src.Cont,           &src.Result,      &src.EmpMan,
                        &src.RelDate,      &src.RelMan};
    // Every field gets its own text, v0 to v21, so two fields swapped in Clone show up as well as
    // a forgotten one.
    for (size_t i = 0; i < std::size(texts); ++i)
        *texts[i] = QStringLiteral("v%1").arg(i);

    const auto copy = src.Clone();
    EXPECT_EQ(copy->ID, 1);
    EXPECT_EQ(copy->RelID, 2);
    EXPECT_EQ(copy->PropType, 3);
    EXPECT_EQ(copy->CustomerID, 4);
    const QString* copied[] = {
        &copy->name,      &copy->PersonType, &copy->ProjectName, &copy->RelContent,     &copy->RelBeginTime,
        &copy->RelTime,   &copy->RelAddress, &copy->RelMode,     &copy->RelType,        &copy->RelName,
        &copy->RelResult, &copy->RelCourse,  &copy->NextRelDate, &copy->NextRelContent, &copy->BookinDate,
        &copy->Remark,    &copy->Title,      &copy->Cont,        &copy->Result,         &copy->EmpMan,
        &copy->RelDate,   &copy->RelMan};
    for (size_t i = 0; i < std::size(copied); ++i)
        EXPECT_EQ(*copied[i], QStringLiteral("v%1").arg(i));

    copy->Remark = QStringLiteral("changed");
    copy->ID = 50;
    // Remark is at index 15 of the list, hence v15.
    EXPECT_EQ(src.Remark, QStringLiteral("v15"));
    EXPECT_EQ(src.ID, 1);
}
