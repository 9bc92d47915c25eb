// The examination window: find or add the patient, start the visit, choose before each
// observation the wrist, position and depth it is taken at, and see the visit's takes as a
// grid of wrist by position.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "StoreTypes.h"
#include "TakeContext.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class CGuidedBar;
class Store;

class CExaminationWnd : public QWidget {
    Q_OBJECT

public:
    // A window of its own beside pParent; the store is the main window's, open or not.
    CExaminationWnd(Store& store, QWidget* pParent = nullptr);

    // Asks the user a yes/no question (removing a take); tests answer it.
    using Confirm = std::function<bool(QWidget* pOwner, const QString& strQuestion)>;
    void SetConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    // Asks the user to pick one of the items (the take to compare with); -1 for none. Tests
    // answer it.
    using ChooseItem = std::function<int(QWidget* pOwner, const QString& strTitle,
                                         const QStringList& items)>;
    void SetChooseItem(ChooseItem choose) { m_choose = std::move(choose); }

    // The examination under way and the place chosen for the next take; empty before one.
    std::optional<TakeContext> Context() const;
    // Opens the patient's examination and the place, as the command line chose them.
    void SetContext(const TakeContext& context);
    // Reads the examination's takes again (a take was stored).
    void RefreshTakes();
    CGuidedBar& GuidedBar() { return *m_guidedBar; }

    // The grid's text at a wrist and position (tests read it).
    QString CellText(Hand hand, Position position) const;
    // The line under the grid: what was done or what failed.
    QString StatusText() const;

signals:
    // The examination or the place changed: the next observation is a take there.
    void ContextChanged();
    // The examination report was asked for.
    void ExaminationReportRequested(const QString& strExaminationUuid);
    // The examination's takes are to be written out as files, with or without the name and
    // birth date.
    void ExaminationExportRequested(const QString& strExaminationUuid, bool bAnonymise);
    // The take chosen in the grid is to be reviewed, or compared with another of the patient's.
    void ReviewRequested(const QString& strTake);
    void CompareRequested(const QString& strTake, const QString& strOther);

private:
    void OnFind();
    void OnAddPatient();
    void OnStartExamination();
    void OnPlaceChanged();
    void OnMoveTake();
    void OnRemoveTake();
    void OnReviewTake();
    void OnCompareTakes();
    void ShowPatient(const Patient& patient);
    void SetStatus(const QString& strText);
    // The take chosen in the grid's cell under the cursor; empty for none.
    std::optional<TakeListRow> SelectedTake() const;

    Store& m_store;
    Confirm m_confirm;
    ChooseItem m_choose;
    std::optional<Patient> m_patient;
    std::optional<Examination> m_examination;
    std::vector<TakeListRow> m_takes;  // of the examination under way

    QLineEdit* m_editCode = nullptr;
    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editLatin = nullptr;
    QComboBox* m_cbSex = nullptr;
    QLineEdit* m_editBirth = nullptr;
    QListWidget* m_listPatients = nullptr;
    QLineEdit* m_editConditions = nullptr;
    QLabel* m_lblExamination = nullptr;
    QComboBox* m_cbHand = nullptr;
    QComboBox* m_cbPosition = nullptr;
    QComboBox* m_cbDepth = nullptr;
    CGuidedBar* m_guidedBar = nullptr;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_btnMove = nullptr;
    QPushButton* m_btnRemove = nullptr;
    QPushButton* m_btnReport = nullptr;
    QPushButton* m_btnExport = nullptr;
    QCheckBox* m_chkAnonymise = nullptr;
    QPushButton* m_btnReview = nullptr;
    QPushButton* m_btnCompare = nullptr;
    QLabel* m_lblStatus = nullptr;
};

// The words the window shows for the store's choices.
QString HandText(Hand hand);
QString PositionText(Position position);
QString DepthText(Depth depth);
