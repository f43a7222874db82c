/*
 * Records the column and row sizes of a form's table and tree views, then resizes the form, its
 * child widgets, fonts and those views to the pixels per inch planned from the font settings; a
 * separate function colours a table. CaptureLayout has to run before ScaleFont, which reads the
 * FormLayoutTable it filled. View sizes are computed from that record each time, while ScaleBy
 * multiplies the current geometry, so a repeated call applies its factor again.
 */
#include "ui/form_layout.h"

#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

#include "db/common/accrecord.h"
#include "ui/fonts.h"
#include "ui/message_box2.h"   // ToQColor
#include "ui/xplbutton.h"

namespace {

int ScreenPpi(const QWidget* w)
{
    const QScreen* s = w->screen();
    return s ? static_cast<int>(s->logicalDotsPerInch() + 0.5) : 96;
}

// Every descendant, parents before their children.
std::vector<QWidget*> Descendants(QWidget* form)
{
    std::vector<QWidget*> out;
    for (QWidget* w : form->findChildren<QWidget*>()) out.push_back(w);
    return out;
}

}  // namespace

int FormPixelsPerInch(const QWidget* form)
{
    const QVariant v = form->property("PixelsPerInch");
    return v.isValid() ? v.toInt() : 96;
}

void CaptureLayout(QWidget* form, FormLayoutTable& table, bool sizeSave, bool isDialog)
{
    table.Free();
    if (sizeSave && !isDialog) {
        // The form may shrink to 60 percent of its present size: 1000 by 700 gives a minimum of
        // 600 by 420.
        form->setMinimumSize(form->width() * 60 / 100, form->height() * 60 / 100);
        form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        form->setMinimumSize(0, 0);
        form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    // A form at 96 or below may not grow past its screen; this replaces the unlimited maximum set
    // just above.
    if (FormPixelsPerInch(form) <= 96) {
        if (const QScreen* s = form->screen()) form->setMaximumSize(s->size());
    }
    const bool medical = AccInf.IryouKubun == 1;
    for (QWidget* w : Descendants(form)) {
        if (medical) {
            if (auto* l = qobject_cast<QLabel*>(w))
                l->setText(QString::fromStdString(form_scaling::RelabelMedical(l->text().toStdString())));
        }
        if (auto* t = qobject_cast<QTableView*>(w)) {
            TControlLayout e;
            e.view = t;
            e.grid.DefRowHeight = t->verticalHeader()->defaultSectionSize();
            e.grid.DefColWidth = t->horizontalHeader()->defaultSectionSize();
            // Zero stands for a hidden row header, whose width ScaleFont then leaves alone.
            e.grid.FixedLeftWidth = t->verticalHeader()->isVisible() ? t->verticalHeader()->width() : 0;
            // A view without a model has no columns to record, and columns past kMaxColumns get no
            // entry of their own.
            const int cols = t->model() ? std::min(t->model()->columnCount(), TGridLayout::kMaxColumns) : 0;
            for (int c = 0; c < cols; ++c) e.grid.ColWidths.push_back(t->columnWidth(c));
            table.entries.push_back(std::move(e));
        } else if (auto* v = qobject_cast<QTreeView*>(w)) {
            TControlLayout e;
            e.view = v;
            const int cols = std::min(v->header()->count(), TGridLayout::kMaxColumns);
            for (int c = 0; c < cols; ++c) e.grid.ColWidths.push_back(v->columnWidth(c));
            table.entries.push_back(std::move(e));
        }
    }
    table.captured = true;
}

void ScaleBy(QWidget* form, int n, int d)
{
    if (n == d || d == 0) return;
    auto scaleRect = [&](const QRect& r) {
        return QRect(form_scaling::MulDiv(r.x(), n, d), form_scaling::MulDiv(r.y(), n, d), form_scaling::MulDiv(r.width(), n, d), form_scaling::MulDiv(r.height(), n, d));
    };
    auto scaleFont = [&](QWidget* w) {
        // A widget without its own font inherits one; setting it here would cut it off from the
        // form font that ScaleFont applies later.
        if (!w->testAttribute(Qt::WA_SetFont)) return;
        QFont f = w->font();
        // pointSizeF is -1 for a font sized in pixels, hence the second branch. With n 120 and d
        // 96, 10 points become 12.5.
        if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * n / d);
        else if (f.pixelSize() > 0) f.setPixelSize(form_scaling::MulDiv(f.pixelSize(), n, d));
        w->setFont(f);
    };
    for (QWidget* w : Descendants(form)) {
        // A child window's position is in screen coordinates, not relative to the form.
        if (w->isWindow()) continue;
        w->setGeometry(scaleRect(w->geometry()));
        scaleFont(w);
    }
    scaleFont(form);
    form->resize(form_scaling::MulDiv(form->width(), n, d), form_scaling::MulDiv(form->height(), n, d));
}

form_scaling::ScalePlan ScaleFont(QWidget* form, const FormLayoutTable& table, int screenPpi)
{
    if (screenPpi <= 0) screenPpi = ScreenPpi(form);
    const form_scaling::ScalePlan plan = form_scaling::PlanScaleFont(SystemDef.FontSize, SystemDef.BaseFont.Size, screenPpi);
    const bool updates = form->updatesEnabled();
    form->setUpdatesEnabled(false);
    // Restores the earlier updates setting on every way out, so a form that arrived with updates
    // off stays that way.
    struct Unlock {
        QWidget* w;
        bool on;
        ~Unlock() { w->setUpdatesEnabled(on); }
    } unlock{form, updates};

    form->setProperty("PixelsPerInch", plan.toPpi);
    ScaleBy(form, plan.toPpi, plan.fromPpi);
    const int q = plan.toPpi;
    auto s = [q](int v) { return form_scaling::ScaleForDpi(v, q, 96); };
    const QFont userFont = WindowsFont(QString::fromStdString(SystemDef.FontName), SystemDef.FontSize);
    for (const TControlLayout& e : table.entries) {
        // qobject_cast gives null for a null pointer, so an entry whose view is null matches
        // neither branch.
        if (auto* t = qobject_cast<QTableView*>(e.view.data())) {
            if (!SystemDef.FontName.empty() && SystemDef.FontSize > 0) t->setFont(userFont);
            t->verticalHeader()->setDefaultSectionSize(s(static_cast<int>(e.grid.DefRowHeight)));
            // Changing the default size also resizes the existing sections, so it has to come
            // before the recorded column widths, which it would otherwise overwrite.
            t->horizontalHeader()->setDefaultSectionSize(s(e.grid.DefColWidth));
            if (e.grid.FixedLeftWidth > 0) t->verticalHeader()->setFixedWidth(s(e.grid.FixedLeftWidth));
            for (std::size_t c = 0; c < e.grid.ColWidths.size(); ++c)
                t->setColumnWidth(static_cast<int>(c), s(e.grid.ColWidths[c]));
        } else if (auto* v = qobject_cast<QTreeView*>(e.view.data())) {
            for (std::size_t c = 0; c < e.grid.ColWidths.size(); ++c)
                v->setColumnWidth(static_cast<int>(c), s(e.grid.ColWidths[c]));
        }
    }
    for (TxPlButton* b : form->findChildren<TxPlButton*>()) {
        if (b->Image().Picture().Empty()) {
            b->SetCaptionVertCenter(true);
            b->Image().SetVertCenter(true);
        }
    }
    // Set last, this replaces the form font that ScaleBy has just scaled, and widgets without a
    // font of their own inherit it.
    if (!SystemDef.FontName.empty() && SystemDef.FontSize > 0) form->setFont(userFont);
    return plan;
}

void SetGridColors(QTableView* grid, int mode)
{
    const form_scaling::GridColors c = form_scaling::ComputeGridColors(mode);
    const std::pair<const char*, TColor> props[] = {
        {"FixedBackColor", c.FixedBackColor}, {"FixedBorderColor", c.FixedBorderColor}, {"BackColor", c.BackColor},
        {"OddRowBackColor", c.OddRowBackColor}, {"FocusBorderColor", c.FocusBorderColor},
        {"BorderColor", c.BorderColor}, {"ThruBorderColor", c.ThruBorderColor}, {"DisabledColor", c.DisabledColor},
        {"VoidAreaColor", c.VoidAreaColor},
    };
    // The properties also carry colours that the palette and style sheet below do not use, such as
    // ThruBorderColor.
    for (const auto& [name, colour] : props) grid->setProperty(name, ToQColor(colour));
    QPalette pal = grid->palette();
    pal.setColor(QPalette::Base, ToQColor(c.BackColor));
    pal.setColor(QPalette::AlternateBase, ToQColor(c.OddRowBackColor));
    // The two-argument setColor above writes every colour group, so the disabled base has to
    // follow it.
    pal.setColor(QPalette::Disabled, QPalette::Base, ToQColor(c.DisabledColor));
    pal.setColor(QPalette::Window, ToQColor(c.VoidAreaColor));
    grid->setPalette(pal);
    grid->setAlternatingRowColors(c.BackColor != c.OddRowBackColor);
    // Replaces the grid's whole style sheet, so repeated calls do not pile up rules.
    grid->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }"
                                       "QTableView::item:focus { border: 1px solid %2; }"
                                       "QHeaderView::section { background-color: %3; border: 1px solid %4; }")
                            .arg(ToQColor(c.BorderColor).name(), ToQColor(c.FocusBorderColor).name(),
                                 ToQColor(c.FixedBackColor).name(), ToQColor(c.FixedBorderColor).name()));
}
