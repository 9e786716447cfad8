#pragma once
// The list window serves two forms, "frmDocument" (the main window's documents) and "dlgCustomer"
// (further lists and pickers). A fixture instantiated with VR_INSTANTIATE_BOTH_FORMS runs each of
// its tests on both engines for each form: the second form's instantiations carry the prefix
// "SecondForm", and ListFormName tells the running test which form it opens.
#include "support/db_test_support.h"

#include <QString>
#include <gtest/gtest.h>

namespace vrtest {

inline bool OnSecondForm() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return info && QString::fromLatin1(info->test_suite_name()).startsWith(QLatin1String("SecondForm/"));
}

inline QString ListFormName() {
    return OnSecondForm() ? QStringLiteral("dlgCustomer") : QStringLiteral("frmDocument");
}

} // namespace vrtest

#define VR_INSTANTIATE_BOTH_FORMS(Fixture)                                                                    \
    VR_INSTANTIATE_DB_TEST(Fixture);                                                                          \
    INSTANTIATE_TEST_SUITE_P(SecondForm, Fixture, testing::ValuesIn(vrtest::TestEngines()), vrtest::EngineName)
