/*
 * Steps through stacked pages with two buttons whose clicks it takes over and routes to NextStep
 * and BackStep. Each step moves the current index, then refreshes labels, button captions and the
 * Back button's visibility before the form's callback runs. Label texts come from lists indexed by
 * page. Changing the page or the lists by other calls leaves labels and buttons alone, so fill the
 * lists and add the pages before handing over labels and buttons.
 */
#include "ui/xwizard.h"

#include "ui/xplbutton.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

// Kept as a dynamic property on the page itself, so the caption stays with its page when inserting
// or deleting shifts indexes.
const char* const kCaptionProperty = "hxPageCaption";

// Replaces every click handler of the button by the given step.
template <typename Step>
void TakeOverClick(QWidget* button, QObject* receiver, Step step)
{
    // Null receiver and slot cut every connection of this signal, whoever made it; handlers
    // connected afterwards run beside the step. The receiver is the context, so its destruction
    // ends the connection.
    if (auto* b = qobject_cast<QAbstractButton*>(button)) {
        QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(b, &QAbstractButton::clicked, receiver, step);
    } else if (auto* p = qobject_cast<TxPlButton*>(button)) {
        QObject::disconnect(p, &TxPlButton::clicked, nullptr, nullptr);
        QObject::connect(p, &TxPlButton::clicked, receiver, step);
    }
}

void ReleaseClick(QWidget* button, QObject* receiver)
{
    // Cuts just the connections to this receiver; the handlers removed by TakeOverClick do not
    // come back.
    if (!button) return;
    if (auto* b = qobject_cast<QAbstractButton*>(button))
        QObject::disconnect(b, &QAbstractButton::clicked, receiver, nullptr);
    else if (auto* p = qobject_cast<TxPlButton*>(button))
        QObject::disconnect(p, &TxPlButton::clicked, receiver, nullptr);
}

}  // namespace

void SetWizardButtonCaption(QWidget* button, const QString& caption)
{
    if (auto* b = qobject_cast<QAbstractButton*>(button))
        b->setText(caption);
    else if (auto* p = qobject_cast<TxPlButton*>(button))
        p->CaptionA().SetCaption(caption);
}

TxWizard::TxWizard(QWidget* parent)
    : QStackedWidget(parent)
{
    if (NextButtonCap.isEmpty()) NextButtonCap = QStringLiteral("次へ(&N) >");
    if (NextButtonFinCap.isEmpty()) NextButtonFinCap = QStringLiteral("完了(&F)");
    if (BackButtonCap.isEmpty()) BackButtonCap = QStringLiteral("< 戻る(&B)");
    // Fires on any page switch, not just steps. During a step it runs inside setCurrentIndex,
    // before labels and button captions are refreshed.
    connect(this, &QStackedWidget::currentChanged, this, [this](int) {
        if (OnPageChanged) OnPageChanged(this);
    });
}

TxWizard::~TxWizard()
{
    ReleaseClick(next_, this);
    ReleaseClick(back_, this);
}

QWidget* TxWizard::AddPage(const QString& caption)
{
    auto* page = new QWidget;
    InsertPage(count(), page, caption);
    return page;
}

void TxWizard::InsertPage(int index, QWidget* page, const QString& caption)
{
    // Set before inserting: the first page becomes current at once, and OnPageChanged may already
    // ask for its caption.
    page->setProperty(kCaptionProperty, caption);
    insertWidget(index, page);
}

void TxWizard::DeletePage(int index)
{
    if (QWidget* page = widget(index)) {
        removeWidget(page);
        delete page;
    }
}

QWidget* TxWizard::PageByCaption(const QString& caption) const
{
    for (int i = 0; i < count(); ++i)
        if (PageCaption(i) == caption) return widget(i);
    return nullptr;
}

QString TxWizard::PageCaption(int index) const
{
    QWidget* page = widget(index);
    return page ? page->property(kCaptionProperty).toString() : QString();
}

void TxWizard::SetActivePage(const QString& caption)
{
    if (QWidget* page = PageByCaption(caption)) setCurrentWidget(page);
}

void TxWizard::SetNextButton(QWidget* button)
{
    if (next_ == button) return;
    ReleaseClick(next_, this);
    next_ = button;
    if (!button) return;
    TakeOverClick(button, this, [this] { NextStep(); });
    // Judged by the page count at this moment; pages added later change the caption only at a
    // step.
    SetWizardButtonCaption(button, count() == 1 ? NextButtonFinCap : NextButtonCap);
}

void TxWizard::SetBackButton(QWidget* button)
{
    if (back_ == button) return;
    ReleaseClick(back_, this);
    back_ = button;
    if (!button) return;
    TakeOverClick(button, this, [this] { BackStep(); });
    button->hide();
    SetWizardButtonCaption(button, BackButtonCap);
}

void TxWizard::SetLblHeader(QLabel* label)
{
    lblHeader_ = label;
    if (label && currentIndex() >= 0 && currentIndex() < headerCaption_.size())
        label->setText(headerCaption_.at(currentIndex()));
}

void TxWizard::SetLblInfo(QLabel* label)
{
    lblInfo_ = label;
    if (label && currentIndex() >= 0 && currentIndex() < infoCaption_.size())
        label->setText(infoCaption_.at(currentIndex()));
}

void TxWizard::ShowLabels()
{
    const int i = currentIndex();
    // A page beyond the end of the list keeps the previous text: with two headers, the third page
    // still shows the second.
    if (lblHeader_ && i >= 0 && i < headerCaption_.size()) lblHeader_->setText(headerCaption_.at(i));
    if (lblInfo_ && i >= 0 && i < infoCaption_.size()) lblInfo_->setText(infoCaption_.at(i));
}

void TxWizard::BackStep()
{
    QObject* sender = back_;
    if (count() == 1 || currentIndex() == 0) {
        if (back_) back_->hide();
    } else {
        setCurrentIndex(currentIndex() - 1);
        ShowLabels();
        // After a step back the page cannot be the last one, so the finish caption has to go.
        if (next_) SetWizardButtonCaption(next_, NextButtonCap);
    }
    if (currentIndex() == 0 && count() > 1 && back_) back_->hide();
    if (OnBackClick) OnBackClick(sender);
}

void TxWizard::NextStep()
{
    QObject* sender = next_;
    const int pages = count();
    // Taken before the handler runs, so the step counts from the page that was clicked. With 3
    // pages, index 1 moves to 2, shows Back and the finish caption, and reports false; the next
    // click stays on 2 and reports true.
    const int index = currentIndex();
    bool finalState = false;
    bool allowChange = true;
    // The handler tells the last page by the page itself: FinalState is False here.
    if (OnNextClicking) OnNextClicking(sender, false, allowChange);
    if (!allowChange) return;
    if (pages == 1 || index == pages - 1) {
        finalState = true;
    } else {
        setCurrentIndex(index + 1);
        ShowLabels();
        if (back_) back_->show();
    }
    if (currentIndex() == count() - 1 && next_) SetWizardButtonCaption(next_, NextButtonFinCap);
    if (OnNextClick) OnNextClick(sender, finalState);
}
