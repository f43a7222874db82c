/*
 * Clicks through a TxWizard and checks the page, the button captions, the labels and the callbacks
 * after each step. WizardForm supplies a shown form with named pages and both buttons attached,
 * and records what the callbacks report; tests that need other behaviour replace a callback
 * afterwards. Next first asks OnNextClicking and, if not refused, moves on or finishes, then
 * reports through OnNextClick.
 */
#include "ui/xplbutton.h"
#include "ui/xwizard.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The form is declared first because the wizard and buttons take it as parent, and it deletes them
// at the end. The callbacks hold this, so the struct must stay where it was built.
struct WizardForm {
    QWidget form;
    TxWizard* wizard = new TxWizard(&form);
    QPushButton* next = new QPushButton(&form);
    QPushButton* back = new QPushButton(&form);
    std::vector<bool> finalStates;
    int clicking = 0, backClicks = 0;
    QObject* clickingSender = nullptr;

    explicit WizardForm(int pages)
    {
        for (int i = 0; i < pages; ++i) wizard->AddPage(QStringLiteral("page%1").arg(i + 1));
        wizard->SetNextButton(next);
        wizard->SetBackButton(back);
        // Leaving the last parameter untouched lets the step go ahead. The expectation also holds
        // for the click that finishes: this callback gets false there too, and only OnNextClick
        // receives true.
        wizard->OnNextClicking = [this](QObject* sender, bool finalState, bool&) {
            EXPECT_FALSE(finalState);
            clickingSender = sender;
            ++clicking;
        };
        wizard->OnNextClick = [this](QObject*, bool finalState) { finalStates.push_back(finalState); };
        wizard->OnBackClick = [this](QObject*) { ++backClicks; };
        form.show();
    }
};

}  // namespace

TEST(TxWizard, BackIsHiddenOnTheFirstPageOnly)
{
    WizardForm f(3);
    EXPECT_EQ(f.back->text(), QStringLiteral("< 戻る(&B)"));
    EXPECT_EQ(f.next->text(), QStringLiteral("次へ(&N) >"));
    EXPECT_TRUE(f.back->isHidden());
    f.next->click();
    EXPECT_EQ(f.wizard->PageIndex(), 1);
    EXPECT_EQ(f.wizard->ActivePage(), QStringLiteral("page2"));
    EXPECT_FALSE(f.back->isHidden());
    // The callback's sender is the button that was clicked, not the wizard.
    EXPECT_EQ(f.clickingSender, f.next);
    f.back->click();
    EXPECT_EQ(f.wizard->PageIndex(), 0);
    EXPECT_TRUE(f.back->isHidden());
    EXPECT_EQ(f.backClicks, 1);
    EXPECT_EQ(f.finalStates, std::vector<bool>{false});
}

TEST(TxWizard, NextOnTheLastPageFinishesWithoutChangingThePage)
{
    WizardForm f(3);
    f.next->click();
    EXPECT_EQ(f.next->text(), QStringLiteral("次へ(&N) >"));
    f.next->click();
    EXPECT_EQ(f.wizard->PageIndex(), 2);
    EXPECT_EQ(f.next->text(), QStringLiteral("完了(&F)"));
    f.next->click();
    EXPECT_EQ(f.wizard->PageIndex(), 2);
    // Three pages take two steps and one finishing click, so true comes third.
    EXPECT_EQ(f.finalStates, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(f.clicking, 3);
    f.back->click();   // from the last page the Next caption comes back
    EXPECT_EQ(f.next->text(), QStringLiteral("次へ(&N) >"));
    EXPECT_EQ(f.wizard->PageIndex(), 1);
}

TEST(TxWizard, ARefusalInNextClickingSuppressesTheStep)
{
    WizardForm f(3);
    bool allow = false;
    // Replaces the fixture's callback, so the clicking counter is not kept up in this test.
    f.wizard->OnNextClicking = [&](QObject*, bool, bool& allowChange) { allowChange = allow; };
    f.next->click();
    EXPECT_EQ(f.wizard->PageIndex(), 0);
    EXPECT_TRUE(f.finalStates.empty());
    EXPECT_TRUE(f.back->isHidden());
    allow = true;
    // These two clicks lead from page 0 to page 2, where the caption stands for finishing.
    f.next->click();
    f.next->click();
    allow = false;
    f.next->click();   // refused on the last page: no final step either
    EXPECT_EQ(f.finalStates, (std::vector<bool>{false, false}));
}

TEST(TxWizard, ANotebookOfOnePageFinishesAtOnce)
{
    WizardForm f(1);
    EXPECT_EQ(f.next->text(), QStringLiteral("完了(&F)"));
    f.next->click();
    EXPECT_EQ(f.finalStates, std::vector<bool>{true});
    EXPECT_TRUE(f.back->isHidden());
    // click() also works on a hidden button. The callback runs, but with a single page there is
    // nowhere to go back to.
    f.back->click();
    EXPECT_TRUE(f.back->isHidden());
    EXPECT_EQ(f.backClicks, 1);
}

TEST(TxWizard, TakingOverAButtonReplacesItsClickHandlers)
{
    QWidget form;
    auto* wizard = new TxWizard(&form);
    wizard->AddPage("a");
    wizard->AddPage("b");
    auto* next = new TxPlButton(&form);
    int oldHandler = 0;
    // Connected before the button is handed over; SetNextButton drops the connection, so the count
    // stays 0 while the wizard's own handling runs.
    QObject::connect(next, &TxPlButton::clicked, [&] { ++oldHandler; });
    wizard->SetNextButton(next);
    EXPECT_EQ(next->CaptionA().Caption(), QStringLiteral("次へ(&N) >"));
    next->Click();
    EXPECT_EQ(oldHandler, 0);
    EXPECT_EQ(wizard->PageIndex(), 1);
    EXPECT_EQ(next->CaptionA().Caption(), QStringLiteral("完了(&F)"));
}

TEST(TxWizard, LabelsShowThePagesTextsWhereTheListsHaveThem)
{
    WizardForm f(3);
    // The labels are declared after the fixture and so destroyed before it. In the other order the
    // form would try to delete these stack objects as its children.
    QLabel header(&f.form), info(&f.form);
    header.setText("unchanged");
    f.wizard->SetHeaderCaption({"h1", "h2"});
    f.wizard->SetInfoCaption({"i1", "i2", "i3"});
    // Attaching a label writes the current page's text into it at once, without waiting for a page
    // change.
    f.wizard->SetLblHeader(&header);
    f.wizard->SetLblInfo(&info);
    EXPECT_EQ(header.text(), "h1");
    EXPECT_EQ(info.text(), "i1");
    f.next->click();
    EXPECT_EQ(header.text(), "h2");
    f.next->click();
    EXPECT_EQ(header.text(), "h2");   // no third line: left as it was
    EXPECT_EQ(info.text(), "i3");
    f.back->click();
    f.back->click();
    EXPECT_EQ(header.text(), "h1");
    EXPECT_EQ(info.text(), "i1");
}

TEST(TxWizard, PagesByCaptionAndDeletedPages)
{
    WizardForm f(4);
    int changes = 0;
    f.wizard->OnPageChanged = [&](QObject*) { ++changes; };
    // Index 2 is page3. Its removal moves page4 from index 3 to 2, and it raises no page-changed
    // call, as the count of 1 below shows.
    f.wizard->DeletePage(2);
    EXPECT_EQ(f.wizard->PageCount(), 3);
    f.wizard->SetActivePage("page4");
    EXPECT_EQ(f.wizard->PageIndex(), 2);
    EXPECT_EQ(changes, 1);
    f.wizard->SetActivePage("page1");
    f.next->click();
    f.next->click();
    // From page1 two steps reach page4, so Next follows the shortened list and treats its new end
    // as the last page.
    EXPECT_EQ(f.wizard->ActivePage(), QStringLiteral("page4"));
    EXPECT_EQ(f.next->text(), QStringLiteral("完了(&F)"));
}
