#pragma once
// TxWizard: a notebook of captioned pages driven as a wizard. It takes over
// two buttons of the form as Next and Back, keeps Back hidden on the first
// page, shows the finish caption on the last page and asks the form before
// every step forward. The form decides what a step means.
#include <QPointer>
#include <QStackedWidget>
#include <QStringList>
#include <functional>

#include <QLabel>

class TxWizard : public QStackedWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* sender)>;
    using TNextClickingEvent = std::function<void(QObject* sender, bool finalState, bool& allowChange)>;
    using TNextClickEvent = std::function<void(QObject* sender, bool finalState)>;

    explicit TxWizard(QWidget* parent = nullptr);
    ~TxWizard() override;

    // Pages of the notebook, in order, each with a caption.
    QWidget* AddPage(const QString& caption);
    void InsertPage(int index, QWidget* page, const QString& caption);
    void DeletePage(int index);
    int PageCount() const { return count(); }
    QWidget* Page(int index) const { return widget(index); }
    QWidget* PageByCaption(const QString& caption) const;
    QString PageCaption(int index) const;
    int PageIndex() const { return currentIndex(); }
    void SetPageIndex(int index) { setCurrentIndex(index); }
    // The caption of the page shown; setting it shows the page of that caption.
    QString ActivePage() const { return PageCaption(currentIndex()); }
    void SetActivePage(const QString& caption);

    QString NextButtonCap, NextButtonFinCap, BackButtonCap;

    // A QAbstractButton or a TxPlButton; its click handlers are replaced.
    void SetNextButton(QWidget* button);
    QWidget* NextButton() const { return next_; }
    void SetBackButton(QWidget* button);
    QWidget* BackButton() const { return back_; }
    void SetLblHeader(QLabel* label);
    QLabel* LblHeader() const { return lblHeader_; }
    void SetLblInfo(QLabel* label);
    QLabel* LblInfo() const { return lblInfo_; }
    void SetHeaderCaption(const QStringList& lines) { headerCaption_ = lines; }
    const QStringList& HeaderCaption() const { return headerCaption_; }
    void SetInfoCaption(const QStringList& lines) { infoCaption_ = lines; }
    const QStringList& InfoCaption() const { return infoCaption_; }

    TNotifyEvent OnBackClick;
    TNextClickingEvent OnNextClicking;
    TNextClickEvent OnNextClick;
    TNotifyEvent OnPageChanged;

    // The Back and Next buttons' clicks.
    void BackStep();
    void NextStep();

private:
    void ShowLabels();
    QPointer<QWidget> next_, back_;
    QPointer<QLabel> lblHeader_, lblInfo_;
    QStringList headerCaption_, infoCaption_;
};

// Caption, visibility and click wiring of a button that is either a
// QAbstractButton or a TxPlButton.
void SetWizardButtonCaption(QWidget* button, const QString& caption);
