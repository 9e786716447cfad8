#pragma once
// The after-save rules' tests: the configured account set of the equipment tests, and single values
// read back as text.
#include "../equip/zjf_fixture.h"

namespace rulestest {

class RulesAccountSetTest : public equiptest::ConfiguredAccountSetTest {
protected:
    // A date column as yyyy-MM-dd, "null" when empty.
    QString date(const QString& sql, const QVariantList& params = {}) {
        const QVariant v = scalar(sql, params);
        return v.isNull() || !v.isValid() ? QStringLiteral("null") : v.toDateTime().toString("yyyy-MM-dd");
    }
    QString text(const QString& sql, const QVariantList& params = {}) {
        const QVariant v = scalar(sql, params);
        return v.isNull() || !v.isValid() ? QStringLiteral("null") : v.toString();
    }
};

} // namespace rulestest
