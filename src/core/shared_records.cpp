/*
 * Makes page keys from tab positions and independent copies of contact records.
 */
#include "shared_records.h"

QString clsProp::key() const {
    return QString::number(TabIndex) + u'K';
}

std::shared_ptr<clsRelInfo> clsRelInfo::Clone() const {
    return std::make_shared<clsRelInfo>(*this);
}
