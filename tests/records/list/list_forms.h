#pragma once
// The two forms of the record list window in tests: tests of what both forms share are
// instantiated once per form and open the form their suite names.
#include "support/db_test_support.h"

#include <QString>
#include <gtest/gtest.h>

namespace listtest {

// The form the running test opens: tests of what both forms of the list window share are
// instantiated once per form (VR_INSTANTIATE_LIST_FORMS_TEST) and read it from their suite's
// prefix; any other test opens the first form.
inline bool OnSecondForm() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return info && QString::fromLatin1(info->test_suite_name()).startsWith(QLatin1String("dlgCustomer/"));
}

inline QString FormName() {
    return OnSecondForm() ? QStringLiteral("dlgCustomer") : QStringLiteral("frmDocument");
}

} // namespace listtest

// Both forms of the list window on every engine of the run: "frmDocument/Fixture.Test/SQLite",
// "dlgCustomer/Fixture.Test/SQLite" …
#define VR_INSTANTIATE_LIST_FORMS_TEST(Fixture)                                                              \
    INSTANTIATE_TEST_SUITE_P(frmDocument, Fixture, testing::ValuesIn(vrtest::TestEngines()),                 \
                             vrtest::EngineName);                                                            \
    INSTANTIATE_TEST_SUITE_P(dlgCustomer, Fixture, testing::ValuesIn(vrtest::TestEngines()), vrtest::EngineName)
