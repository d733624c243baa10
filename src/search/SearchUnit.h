#pragma once
// The search dialog: it collects the options of a table-of-contents search (text, section
// headings, replaced or deleted documents, full text, modules, submission types, sequences,
// submission dates, countries) or of a study search (text, non-clinical or clinical, study
// category values, document file tags) and hands them on; the walk itself is TSearchThread's.
//
// The "All" boxes above the check lists follow their lists: checked when every entry is,
// unchecked when none is, grayed otherwise; a click on a grayed box does nothing, any other
// click gives every entry the box's state.

#include "search/SearchThread.h"

#include <QCheckBox>
#include <QDialog>

#include <memory>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TOpenedApplication;
class TValidValueObject;
class TVirtualStringTree;

// A tri-state "All" box that the user can only check or uncheck, and whose grayed state a click
// leaves alone.
class TAllCheckBox : public QCheckBox {
    Q_OBJECT
public:
    TAllCheckBox(const QString& text, QWidget* parent);

protected:
    void nextCheckState() override;
};

class TfrmSearch : public QDialog {
    Q_OBJECT
public:
    // The address the server answers a full-text search for the given search text at.
    using TFullTextAddress = std::function<QString(const QString& SearchText)>;
    explicit TfrmSearch(TFullTextAddress FullTextAddress, QWidget* parent = nullptr);
    ~TfrmSearch() override;

    // The trees the main window hands in.
    TVirtualStringTree* myVSTeCTD = nullptr;
    TVirtualStringTree* myVSTSequence = nullptr;

    QString Region;
    // The region of the open application (not its first sequence's): "jp" has no study page.
    QString ApplicationRegion;
    bool IsStudy = false;
    // Whether the hand-off message offers a full-text search (shows its box).
    bool FullTextAvailable = false;

    // ---- Controls ----
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsTOC = nullptr;
    QWidget* tsSS = nullptr;
    QLineEdit* edtSearch = nullptr;
    QCheckBox* chkSections = nullptr;
    QCheckBox* cbReplaceOrDel = nullptr;
    QCheckBox* cbSearchInPDF = nullptr;
    QCheckBox* cbM[5] = {};
    QListWidget* clbST = nullptr;
    TAllCheckBox* cbCheckAllST = nullptr;
    QListWidget* clbSubmissions = nullptr;
    TAllCheckBox* ckbAll = nullptr;
    QCheckBox* chkDateFrom = nullptr;
    QDateEdit* dtpDateFrom = nullptr;
    QCheckBox* chkDateTo = nullptr;
    QDateEdit* dtpDateTo = nullptr;
    QGroupBox* gbCountries = nullptr;
    QListWidget* clbCountries = nullptr;
    TAllCheckBox* cbAllCountries = nullptr;

    QGroupBox* gbSSS = nullptr;
    QLineEdit* EdtSearchSTF = nullptr;
    QCheckBox* CBNonClinical = nullptr;
    QCheckBox* CBClinical = nullptr;
    QGroupBox* gbStudyIC = nullptr;
    QTreeWidget* VSTCategory = nullptr;
    QGroupBox* gbStudyDFT = nullptr;
    QListWidget* clbFileTag = nullptr;
    TAllCheckBox* cbAllFileTag = nullptr;
    QLabel* lblWait = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnCancel = nullptr;

    // ---- Lists ----
    // Replaces the sequence entries; a single entry is checked.
    void InitSubmissionList(const QStringList& lstSubm);
    void CheckAllSubmissions();
    void GetCheckedSubmissions(QStringList& lstSubm) const;
    // The first showing after an application was opened: every box checked, the type, country,
    // category and file-tag lists filled from the open application and its valid values.
    void PrepareForApplication(TOpenedApplication& Parse);
    // The valid values in use (read when first needed, again when the application needs another
    // file); null without any.
    const TValidValueObject* ValidValueObject() const { return m_validValues.get(); }
    // Reads the valid values the open application needs, unless they are already in use.
    void LoadValidValues(TOpenedApplication& Parse);

    // Shows page 0 (table of contents) or 1 (studies), as the page change does.
    void SelectPage(int Page);

    // ---- Starting ----
    // Collects the options of the page shown; false, after the warning, when they are not
    // complete (the dialog stays open).
    bool GeneralSearch(TSearchOptions& Options);
    bool StudySearch(TSearchOptions& Options);

    // The "All" rules, for any list and box.
    static void UpdateAllBox(QListWidget* List, QCheckBox* Box);
    static void ApplyAllBox(QListWidget* List, QCheckBox* Box);

signals:
    // The Search button accepted the options: the dialog is hidden, the search is to start.
    void searchRequested(const TSearchOptions& Options);
    // The page changed (0 table of contents, 1 studies).
    void pageChanged(int Page);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    // The page's search kind and the dialog's caption, then pageChanged.
    void PageControl1Change(int Page);
    void btnSearchClick();
    void VSTCategoryChecked(QTreeWidgetItem* item);
    void wireAllBox(QListWidget* List, TAllCheckBox* Box);

    TFullTextAddress m_fullTextAddress;
    std::unique_ptr<TValidValueObject> m_validValues;
    QString m_validValuesKey;
    bool m_settingChecks = false;
};

extern TfrmSearch* frmSearch;
