// How the data-selection dialog looks on screen: its size and its list's
// selected row (tests/dataselect/sentaku_box_fixture.h).
#include "dataselect/forms/data_sentaku_box.h"
#include "tests/dataselect/sentaku_box_fixture.h"

#include <QImage>
#include <QWindow>

namespace {

// The dialog keeps its designed size: the limits the window manager gets
// allow neither resizing nor maximizing.
TEST_F(SentakuBox, TheDialogKeepsItsSizeWhileShown)
{
    Add({1, "0001", "山田商店", 12, 0, 0, "A1"});
    TDataSentakuBox* box = Open(kWizardParams);
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->minimumSize(), box->size());
    EXPECT_EQ(box->maximumSize(), box->size());
    ASSERT_NE(box->windowHandle(), nullptr);
    EXPECT_EQ(box->windowHandle()->maximumSize(), box->size());
    EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    const QSize designed = box->size();
    box->resize(1600, 1000);
    EXPECT_EQ(box->size(), designed);
}

// The selected row's cloud mark stands out from the selection colour, and
// the row with the cursor takes the main form's font without its style.
TEST(SentakuGridDrawing, TheSelectedRowShowsItsCloudMarkAndTakesTheMainFormsFont)
{
    QWidget main;
    QFont mainFont(QStringLiteral("Sans"), 11);
    mainFont.setBold(true);
    mainFont.setItalic(true);
    main.setFont(mainFont);
    SetApplicationMainForm(&main);
    for (const char* cloud : {"1", "0"}) {
        SCOPED_TRACE(cloud);
        TSentakuGrid grid;
        auto* model = new TSentakuGridModel(&grid);
        grid.UseModel(model);
        std::vector<TSentakuGridRow> rows(2);
        for (TSentakuGridRow& r : rows) r.Cells[sentaku_col::Cloud] = cloud;
        model->Reset(rows);
        grid.resize(300, 120);
        grid.selectRow(0);
        model->CurrentRow = 0;
        for (int c = 0; c < sentaku_col::Count; ++c) grid.setColumnWidth(c, 40);
        const QImage image = grid.viewport()->grab().toImage();
        const QRect cell = grid.visualRect(model->index(0, sentaku_col::Cloud)) & image.rect();
        ASSERT_FALSE(cell.isEmpty());
        ASSERT_LT(qGray(image.pixel(cell.topLeft() + QPoint(2, 2))), 200) << "the selection colour is dark enough for a white mark";
        // The white of the mark, where the selection colour would swallow a blue or grey one.
        int white = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (qGray(image.pixel(x, y)) > 225) ++white;
        EXPECT_GE(white, 20);

        const QFont focused = model->data(model->index(0, sentaku_col::Name), Qt::FontRole).value<QFont>();
        EXPECT_EQ(focused.family(), mainFont.family());
        EXPECT_EQ(focused.pointSize(), 11);
        EXPECT_FALSE(focused.bold());
        EXPECT_FALSE(focused.italic());
        EXPECT_FALSE(model->data(model->index(1, sentaku_col::Name), Qt::FontRole).isValid());
    }
    SetApplicationMainForm(nullptr);
}

}  // namespace
