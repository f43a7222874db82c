/*
 * Builds a small dialog and checks how the layout functions relabel, scale, limit and colour it.
 * CaptureLayout comes first and fills a table, which ScaleFont then uses to resize the dialog and
 * its grids. The results depend on the global settings in AccInf and SystemDef, so each test sets
 * them before the call and holds a Globals object to reset them.
 */
#include "ui/form_layout.h"

#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>

#include "db/common/accrecord.h"
#include "tests/ui/widget_test_util.h"
#include "ui/message_box2.h"
#include "ui/xplbutton.h"

namespace {

// dlg has to stay the first member, because the initialisers below pass its address as parent; it
// then owns and frees the child widgets.
struct Form {
    QDialog dlg;
    QLabel* branch = new QLabel(QStringLiteral("本・支店設定"), &dlg);
    QLabel* plain = new QLabel(QStringLiteral("会社名"), &dlg);
    QPushButton* button = new QPushButton(QStringLiteral("OK"), &dlg);
    TxPlButton* plButton = new TxPlButton(&dlg);
    QTableView* grid = new QTableView(&dlg);
    QTreeWidget* list = new QTreeWidget(&dlg);
    QStandardItemModel model{3, 4};
    Form()
    {
        dlg.resize(500, 400);
        branch->setGeometry(10, 10, 120, 20);
        plain->setGeometry(10, 40, 120, 20);
        button->setGeometry(200, 350, 75, 25);
        plButton->setGeometry(300, 350, 75, 25);
        plButton->SetCaptionVertCenter(false);
        grid->setModel(&model);
        grid->setGeometry(10, 70, 400, 150);
        grid->verticalHeader()->setDefaultSectionSize(20);
        // Widths 100, 110, 120 and 130, so that a mixed-up column shows in the results.
        for (int c = 0; c < 4; ++c) grid->setColumnWidth(c, 100 + 10 * c);
        list->setColumnCount(2);
        // A stretched last section would take its width from the list and not keep the 90 set
        // below.
        list->header()->setStretchLastSection(false);
        list->setGeometry(10, 230, 400, 100);
        list->setColumnWidth(0, 150);
        list->setColumnWidth(1, 90);
    }
};

// Resets on entry and on exit, so settings neither come in from an earlier test nor leak into a
// later one, even after a failed ASSERT.
struct Globals {
    Globals() { ResetAccRecordGlobals(); }
    ~Globals() { ResetAccRecordGlobals(); }
};

TEST(FormLayout, MedicalDataRelabelsLabelsOnly)
{
    Globals g;
    AccInf.IryouKubun = 1;
    Form f;
    FormLayoutTable table;
    CaptureLayout(&f.dlg, table, false, true);
    EXPECT_EQ(f.branch->text(), QStringLiteral("施設設定"));
    EXPECT_EQ(f.plain->text(), QStringLiteral("会社名"));
    EXPECT_EQ(table.entries.size(), 2u);

    AccInf.IryouKubun = 0;
    Form other;
    CaptureLayout(&other.dlg, table, false, true);
    EXPECT_EQ(other.branch->text(), QStringLiteral("本・支店設定"));
}

TEST(FormLayout, ScaleFontScalesFormAndGrids)
{
    Globals g;
    SystemDef.BaseFont.Size = 10;
    SystemDef.FontName = "ＭＳ Ｐゴシック";
    SystemDef.FontSize = 12;
    Form f;
    FormLayoutTable table;
    CaptureLayout(&f.dlg, table, false, true);
    // 12 against 10 points is 120 percent; 96 * 1.2 = 115.2 is raised to 116. Sizes then follow
    // 116/96, rounded to nearest: the button's left edge 200 gives 241.67, so 242, and its height
    // 25 gives 30.2, so 30.
    const auto plan = ScaleFont(&f.dlg, table, 96);
    EXPECT_EQ(plan.percent, 120);
    EXPECT_EQ(plan.toPpi, 116);
    EXPECT_EQ(FormPixelsPerInch(&f.dlg), 116);
    // Bounds by 116/96, the grids from their recorded design sizes.
    EXPECT_EQ(f.button->geometry(), QRect(242, 423, 91, 30));
    EXPECT_EQ(f.dlg.width(), 604);
    // 100 * 116 / 96 = 120.83 gives 121, and column 3 with 130 gives 157.08, so 157.
    EXPECT_EQ(f.grid->columnWidth(0), 121);
    EXPECT_EQ(f.grid->columnWidth(3), 157);
    EXPECT_EQ(f.grid->verticalHeader()->defaultSectionSize(), 24);
    EXPECT_EQ(f.list->columnWidth(0), 181);
    EXPECT_EQ(f.list->columnWidth(1), 109);
    // The form was built with this switched off; scaling turns it on.
    EXPECT_TRUE(f.plButton->CaptionVertCenter());
    EXPECT_EQ(f.dlg.font().pointSize(), 12);
    EXPECT_TRUE(f.dlg.updatesEnabled());

    // Equal font sizes change nothing.
    SystemDef.FontSize = 10;
    Form same;
    // The table is reused from the first dialog, so this capture has to replace the earlier sizes
    // for column 1 to stay at 110.
    CaptureLayout(&same.dlg, table, false, true);
    ScaleFont(&same.dlg, table, 96);
    EXPECT_EQ(same.button->geometry(), QRect(200, 350, 75, 25));
    EXPECT_EQ(same.grid->columnWidth(1), 110);
}

TEST(FormLayout, SizeLimits)
{
    Globals g;
    QWidget form;
    form.resize(1000, 600);
    FormLayoutTable table;
    // With the third argument true the minimum becomes 60 percent of the current size: 1000 x 600
    // gives 600 x 360. With false the limit is removed again.
    CaptureLayout(&form, table, true, false);
    EXPECT_EQ(form.minimumSize(), QSize(600, 360));
    CaptureLayout(&form, table, false, false);
    EXPECT_EQ(form.minimumSize(), QSize(0, 0));
}

TEST(FormLayout, GridColors)
{
    Globals g;
    SystemDef.ColHeaderColor = 0xDBDBDB;
    SystemDef.ClientColor = 0xFFFFFF;
    SystemDef.ClientColor1 = 0xFFFFFF;
    SystemDef.ClientColor2 = 0xE1F0FF;
    SystemDef.ActiveColor = 0x246BFF;
    QTableView grid;
    SetGridColors(&grid, 0);
    EXPECT_TRUE(grid.alternatingRowColors());
    EXPECT_EQ(grid.palette().color(QPalette::AlternateBase), ToQColor(0xE1F0FF));
    // Settings hold red in the lowest byte: 0x246BFF is red 0xFF, green 0x6B, blue 0x24, thus
    // (255, 107, 36).
    EXPECT_EQ(grid.property("FocusBorderColor").value<QColor>(), QColor(255, 107, 36));
    EXPECT_EQ(grid.property("ThruBorderColor").value<QColor>(), QColor(0, 128, 0));
    SetGridColors(&grid, 1);
    EXPECT_FALSE(grid.alternatingRowColors());
    EXPECT_EQ(grid.palette().color(QPalette::Base), QColor(255, 255, 255));
}

}  // namespace
