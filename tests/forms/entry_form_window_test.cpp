// An entry form as the user sees it: shown offscreen, its picture saved beside the build for review,
// every caption drawable in Chinese and clear of the value controls, each button at the end of its
// field's box, and no two controls on top of each other.
#include "forms_fixture.h"
#include "support/test_dirs.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>

using namespace formstest;

namespace formstest {

// Pixel rectangles of a shown form that overlap, described; empty when none do. A caption may reach
// under its field's box only with blank space: its text must end before any value control begins.
// A field's buttons stand right of its box and reach into the next column's caption: only another
// control under them counts.
QStringList Overlaps(const ControlItems& items) {
    struct Box {
        QString name;
        QRect rect;
        bool button = false;
    };
    QVector<Box> controls, texts;
    for (ControlItem* item : items.Items())
        if (item->mCtrl && item->mCtrl->isVisible())
            controls.append(
                {item->mCtrl->objectName() + u'/' + item->FieldName, item->mCtrl->geometry(),
                 item->ControlType == CtrlType::CommandButton || item->ControlType == CtrlType::UpDown});
    for (ControlItem* item : items.LabelItems()) {
        auto* label = qobject_cast<QLabel*>(item->mCtrl.data());
        if (!label || !label->isVisible()) continue;
        const QFontMetrics fm(label->font());
        const QRect text(label->geometry().topLeft(),
                         QSize(fm.horizontalAdvance(label->text()), std::min(fm.height(), label->height())));
        texts.append({label->objectName(), text});
    }
    QStringList out;
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            if (controls[i].rect.intersects(controls[j].rect))
                out << controls[i].name + u'~' + controls[j].name;
    for (const Box& t : texts) {
        for (const Box& c : controls)
            if (!c.button && t.rect.intersects(c.rect)) out << t.name + u'~' + c.name;
        for (const Box& u : texts)
            if (&u != &t && t.rect.intersects(u.rect)) out << t.name + u'~' + u.name;
    }
    return out;
}

// Shows the form, checks its captions and places, and saves its picture in the build folder.
void CheckShownForm(FormHost& host, const QString& pictureName) {
    QRect used;
    for (ControlItem* item : host.items.Items() + host.items.LabelItems())
        if (item->mCtrl) used |= item->mCtrl->geometry();
    const int margin = mdlControl::TwipsToPx(&host, 120);
    host.resize(used.right() + margin, used.bottom() + margin);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QStringList overlaps = Overlaps(host.items);
    EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join(QStringLiteral(", ")).toStdString();
    int chinese = 0;
    for (ControlItem* item : host.items.LabelItems()) {
        auto* label = qobject_cast<QLabel*>(item->mCtrl.data());
        ASSERT_TRUE(label);
        const QFontMetrics fm(label->font());
        for (QChar ch : label->text())
            if (ch.unicode() >= 0x4E00 && ch.unicode() <= 0x9FFF) {
                EXPECT_TRUE(fm.inFontUcs4(ch.unicode())) << label->text().toStdString();
                ++chinese;
            }
    }
    EXPECT_GT(chinese, 0);
    // Each button stands at the end of its field's box, "查看" after the "..." of its file field.
    for (ControlItem* button : host.items.Items()) {
        if (button->ControlType != CtrlType::CommandButton && button->ControlType != CtrlType::UpDown)
            continue;
        const bool open = button->FieldName.endsWith(QLatin1String("open"), Qt::CaseInsensitive);
        const QString owner = open ? button->FieldName.chopped(4) : button->FieldName;
        const QWidget* before = nullptr;
        for (ControlItem* item : host.items.Items())
            if (item->FieldName == owner && item != button &&
                (open
                     ? item->ControlType == CtrlType::CommandButton
                     : item->ControlType != CtrlType::CommandButton && item->ControlType != CtrlType::UpDown))
                before = item->mCtrl;
        ASSERT_TRUE(before) << button->FieldName.toStdString();
        EXPECT_EQ(mdlControl::TwipsLeft(button->mCtrl),
                  mdlControl::TwipsLeft(before) + mdlControl::TwipsWidth(before))
            << button->FieldName.toStdString();
        EXPECT_EQ(mdlControl::TwipsTop(button->mCtrl), mdlControl::TwipsTop(before))
            << button->FieldName.toStdString();
    }
    // Labels of one layout column stand on one left edge.
    QMap<int, QSet<int>> lefts;
    for (ControlItem* item : host.items.LabelItems())
        lefts[mdlControl::TwipsLeft(item->mCtrl) / 100].insert(item->mCtrl->x());
    for (auto it = lefts.cbegin(); it != lefts.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1);
    const QString path = QDir(vrtest::BinaryPath("")).filePath(pictureName);
    EXPECT_TRUE(host.grab().save(path)) << path.toStdString();
}

} // namespace formstest

namespace {

class EntryFormWindowTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        shippedTables = QStringLiteral("vrcfg");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrcfg", &err)) << err.toStdString();
    }
};

} // namespace

TEST_P(EntryFormWindowTest, EveryKindShownWithoutOverlap) {
    // The shipped geometry of the equipment kinds: label 1100, column 2000, gaps 150 and 80.
    const Geometry g3{1100, 2000, 150, 300, 80};
    WriteLayout(conn(), 9200, g3,
                {{1, 2, "Code", "设备编号", 0, 1},
                 {1, 4, "Name", "设备名称", 0, 1},
                 {1, 6, "BarCode", "条码", 0, 0, 0, 1, 1, 1},
                 {2, 2, "GroupID", "设备分组", 11, 1},
                 {2, 4, "EquipType", "资产类型", 1, 1},
                 {2, 6, "Photo", "照片", 5, 0, 0, 3},
                 {3, 2, "BuyDate", "购置日期", 2},
                 {3, 4, "BeginDate", "启用日期", 2, 1},
                 {4, 2, "Factory", "生产厂家", 1, 0, 1},
                 {4, 4, "UseYears", "使用年限", 0, 0, 2},
                 {5, 2, "IsMain", "主设备", 3},
                 {5, 4, "FilePath", "附件", 0, 0, 1},
                 {6, 2, "", "以下为附加信息", 8},
                 {7, 2, "Parts", "配件", 10, 0, 0, 3, 3},
                 {10, 2, "Remark", "备注", 0, 0, 0, 2, 3}});
    FormHost host;
    auto rs = OpenLayout(conn(), 9200);
    ASSERT_TRUE(rs);
    mdlControl::InitControls(host.items, *rs);
    QSet<int> kinds;
    for (ControlItem* item : host.items.Items())
        kinds.insert(item->ControlType);
    for (int kind : {CtrlType::TextBox, CtrlType::ComboBox, CtrlType::DTPicker, CtrlType::CheckBox,
                     CtrlType::CommandButton, CtrlType::PictureBox, CtrlType::UpDown, CtrlType::VSFlexGrid,
                     CtrlType::ImageCombo})
        EXPECT_TRUE(kinds.contains(kind)) << kind;
    CheckShownForm(host, QString::fromLatin1(isPg() ? "forms_every_kind_pg.png" : "forms_every_kind.png"));
}

VR_INSTANTIATE_DB_TEST(EntryFormWindowTest);
