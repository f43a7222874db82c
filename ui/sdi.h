#pragma once
// TBSDI: the base dialog of the framework's forms. What a derived form gets:
// the short date format "YYYY/MM/DD", hints by the operator's setting and the
// focused control's hint in a hint memo, its period panels and date edits set
// from the company's fiscal period, on the first show the operation-history
// entry, the layout capture, the scaling to the operator's font and the saved
// size, placement on the work area, Esc and F12, a per-screen value store and
// the talk with a hosting menu.
//
// A derived form's constructor is its creation: it builds its controls, calls
// SetupKikanPanels() when it has period panels or date edits, sets its flags,
// FHintMemo and FCloseButton, and sets FInitOK last.
#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/common/eras.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "ui/form_layout.h"

class QHelpEvent;
class QKeyEvent;
class QTableView;
class TxPlButton;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// A date edit that shows dates in era or Western form; SetupKikanPanels
// sets every such edit of the form from the operator's setting.
class IEraDateEdit {
public:
    virtual ~IEraDateEdit() = default;
    // era: EditGengo on and Gengo rsWareki; otherwise off and rsSeireki.
    virtual void SetEraDisplay(bool era) = 0;
    virtual void SetGengoTable(const TGengoArray& table) = 0;
};

// The per-operator store of a screen's last values (the control database's
// STYLECOLOR rows "020-<screen>").
class IGamenKeyValue {
public:
    virtual ~IGamenKeyValue() = default;
    virtual void FukugenValue(const std::string& screen, std::string& values) = 0;
    virtual void HozonValue(const std::string& screen, const std::string& values) = 0;
};
using TGamenKeyValueFactory = std::function<std::unique_ptr<IGamenKeyValue>()>;
// The store every form creates (by default the control database's
// TGamenKeyValue once the data module exists; without a store the form keeps
// no screen values); returns the previous factory.
TGamenKeyValueFactory SetGamenKeyValueFactory(TGamenKeyValueFactory factory);

// What the first show of a form with FAccInfoRefresh calls to re-read the
// company settings into AccInf (by default the data module's fnGetAccInfo);
// returns the previous one.
std::function<void()> SetAccInfoRefreshProc(std::function<void()> proc);

// The application's main form (the wizard); placement kinds 1 and 2 centre on it.
void SetApplicationMainForm(QWidget* form);
QWidget* ApplicationMainForm();

class TBSDI : public QDialog {
    Q_OBJECT
public:
    // dialogBorder: a fixed-size dialog (every form of this program); a
    // resizable form writes its history and saves its size by default.
    explicit TBSDI(QWidget* parent = nullptr, bool dialogBorder = true);
    ~TBSDI() override;

    bool IsDialogBorder() const { return dialogBorder_; }

    // ---- fields a derived form and its callers set ----
    QPointer<QWidget> FOwnerWnd;
    QString FOwnerCaption;
    bool FMenuNotify = false;
    bool FProcRireki = false;
    bool FIgnoreOtherProcesses = false;
    bool FFormSizeSave = false;
    bool FAccInfoRefresh = false;
    bool FActivateFlag = false;
    int FActivateValue = 0;
    bool FInitOK = false;
    bool FShown = false;
    bool FPlaceAlways = true;
    QWidget* FHintMemo = nullptr;   // a QPlainTextEdit, QTextEdit or QLabel
    bool FKeepOnClose = false;
    FormLayoutTable FLayoutTable;
    std::unique_ptr<IGamenKeyValue> FGamenKeyValue;
    std::string FGamenValue;
    TxPlButton* FCloseButton = nullptr;
    bool FFocusCloseButton = true;
    bool ShowHint = true;   // tooltips of the form's controls

    // The form's own transaction on the company database (read_committed,
    // rec_version, nowait); the history and the query factories use it.
    platform::fb::Transaction IBTransactionDAT;

    // ---- services ----
    static void ShowControlHint(QWidget* control, QWidget* memo);
    void AttachOwnerWindow(QWidget* wnd);
    void SetupKikanPanels();
    void ShiftControls();
    void CaptureLayout();
    void ScaleFont();
    void FreeLayout() { FLayoutTable.Free(); }
    void GetFormSize();
    void PutFormSize();
    static void SetGridColors(QTableView* grid, int mode) { ::SetGridColors(grid, mode); }
    void PutProcRirekiInfo(int kind);
    void SetFormPosition(int x, int y, int w, int h, int kind);
    // "EXECUTE PROCEDURE name(:p, ...)" on the company database and the form's
    // transaction; null for a name that is not an identifier or on any failure.
    std::unique_ptr<platform::fb::Query> CreateStoredProc(const std::string& name,
                                                          const std::vector<std::string>& params = {});
    // A query with an empty text on the same; null on any failure.
    std::unique_ptr<platform::fb::Query> CreateQuery();
    void GetGamenValue();
    void PutGamenValue();
    static int MonthToKikanCell(int month) { return ::MonthToKikanCell(month); }

    // The screen's pixels per inch used by ScaleFont (0: the form's screen).
    int ScalingScreenPpi = 0;
    // The error box of a form whose initialisation failed.
    static QString InitFailedText(const QString& caption);

    void done(int r) override;
    void reject() override;

protected:
    // The first-show work; later shows do nothing.
    virtual void FormShow();
    // Size, history, input method and cursor; derived forms call it first and
    // may then change the action (caHide: the creator reads and frees the form).
    virtual void FormClose(TCloseAction& action);
    // Esc and F12 with no modifier or mouse button held; a handled key becomes 0.
    virtual void FormKeyUp(int& key, Qt::KeyboardModifiers shift);
    // A derived form's own showing work (focus, refresh), after the base's
    // handling and the initialisation check, once the form is visible.
    virtual void FormShowing() {}
    // A control of the form got the focus (after the hint memo shows its hint).
    virtual void FormFocusChanged(QWidget* now) { (void)now; }

    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShowingChanged();
    void FocusChanged(QWidget* now);
    // Shows a control's short hint as its tooltip; false when its hint has no "|".
    static bool ShowShortHint(QWidget* control, const QHelpEvent* e);
    bool OwnsWidget(const QObject* o) const;
    void ReportError(const std::exception& e);

    bool dialogBorder_ = true;
    bool closing_ = false;
    bool screenCenter_ = false;
    // The key release the form handled last and the control it reached first.
    struct TKeyUpSeen {
        const QKeyEvent* Event = nullptr;
        int Key = 0;
        quint64 Timestamp = 0;
        QPointer<QObject> Receiver;
        // The same release delivered again to a parent of its first receiver.
        bool IsPropagationOf(const QKeyEvent* e, const QObject* watched) const;
    } keyUpSeen_;
    QMetaObject::Connection focusConnection_;
};
