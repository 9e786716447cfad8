#pragma once
// Two plain records that windows fill and pass around: one property page of the record list
// window (a row of TabPropM) and one contact or follow-up entry of a customer (a row of CRM_RelInfo).
#include <QString>
#include <memory>

class clsProp {
public:
    int ID = 0;
    int TabIndex = 0; // the tab's position
    QString TabCaption;
    int TabData = 0;
    bool TabVisible = false;
    int GridType = 0;
    bool HasToolBar = false;
    int GridChild = 0;
    QString TableName;
    QString ChildTableName;
    QString TableSubView;
    QString ViewName;
    int GridChildWidth = 0;
    int ControlType = 0;
    int OrderType = 0;
    QString SqlFieldList;

    // The page's key in the window's collection: the tab position followed by "K" (3 gives "3K").
    QString key() const;
};

class clsRelInfo {
public:
    int ID = 0;
    int RelID = 0;
    int PropType = 0;
    int CustomerID = 0;
    QString name;
    QString PersonType;
    QString ProjectName;
    QString RelContent;
    QString RelBeginTime;
    QString RelTime;
    QString RelAddress;
    QString RelMode;
    QString RelType;
    QString RelName;
    QString RelResult;
    QString RelCourse;
    QString NextRelDate;
    QString NextRelContent;
    QString BookinDate;
    QString Remark;
    QString Title;
    QString Cont;
    QString Result;
    QString EmpMan;
    QString RelDate;
    QString RelMan;

    // A new record with every field copied.
    std::shared_ptr<clsRelInfo> Clone() const;
};
