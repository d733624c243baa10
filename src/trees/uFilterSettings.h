#pragma once
// The "Filter Settings" dialog: which sequences, submission dates, submission types, countries
// (EU and GCC), modules and sections the trees show. Sections are chosen in a check-box tree read
// from the region's section-filter settings file (the user's copy); OK writes the choice back
// into that file and rebuilds the host's FilteredSectionsNameList.
//
// The dialog edits; the Filter Settings command applies the result after OK:
//     TFrmFiltersSetting dlg(host, *document, this);
//     if (dlg.exec() == QDialog::Accepted) { dlg.ApplyToGlobalFilter(); ...write the
//         configuration, run the filter pass of the active tree... }
// Anything but OK leaves the filter state as it was, except the three flags the "All" boxes and
// list clicks set directly (SequenceFilter, SubmissionTypeFilter, CountryFilter).

#include "foundation/ApplicationInfo.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TOpenedApplication;
class TTreeHost;
struct TSectionFilterEntry;

// A date with a check box in front of it: unchecked means "no date".
class TCheckedDatePicker : public QWidget {
    Q_OBJECT
public:
    explicit TCheckedDatePicker(QWidget* parent = nullptr);
    bool Checked() const;
    void SetChecked(bool checked);
    QDate Date() const;
    void SetDate(const QDate& date);
    QDateEdit* Edit() const { return m_edit; }

private:
    QCheckBox* m_check;
    QDateEdit* m_edit;
};

class TFrmFiltersSetting : public QDialog {
    Q_OBJECT
public:
    TFrmFiltersSetting(TTreeHost& Host, TOpenedApplication& Parse, QWidget* parent = nullptr);
    ~TFrmFiltersSetting() override;

    // The submission types offered, in the list's order.
    QList<TSubmissionType> InternalSTList;
    // The display names of the unchecked countries joined by "," (set by OK).
    QString strCountries;

    QGroupBox* gbSequencesToDisp = nullptr;
    QCheckBox* cbAll2 = nullptr;
    QListWidget* clbSequencesFilter = nullptr;
    QGroupBox* gbSubmissionDateRange = nullptr;
    QLabel* lbFrom = nullptr;
    TCheckedDatePicker* dtpDateFrom = nullptr;
    QLabel* lbTO = nullptr;
    TCheckedDatePicker* dtpDateTo = nullptr;
    QGroupBox* gbSubmType = nullptr;
    QCheckBox* cbAll3 = nullptr;
    QListWidget* clbST = nullptr;
    QGroupBox* GBModules = nullptr;
    QCheckBox* cbM1 = nullptr;
    QCheckBox* cbM2 = nullptr;
    QCheckBox* cbM3 = nullptr;
    QCheckBox* cbM4 = nullptr;
    QCheckBox* cbM5 = nullptr;
    QGroupBox* GBOperations = nullptr;
    QCheckBox* cbNew = nullptr;
    QCheckBox* cbAppend = nullptr;
    QCheckBox* cbReplace = nullptr;
    QCheckBox* cbDelete = nullptr;
    QLabel* lbInst = nullptr;
    QGroupBox* GBEUCountry = nullptr;
    QCheckBox* cbAll1 = nullptr;
    QListWidget* clbCountries = nullptr;
    QGroupBox* gbSection = nullptr;
    QTreeWidget* VSTSectionSet = nullptr;
    QMenu* PMSection = nullptr;
    QAction* ExpandAll1 = nullptr;
    QAction* CollapseAll1 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // Applies the confirmed dialog to the host's filter state: dates, submission types,
    // sequences, countries (EU and GCC), module and operation flags, and GlobalFilter.Filtered.
    void ApplyToGlobalFilter();

    // Item roles of VSTSectionSet (column 0; the text is the title).
    enum { TagNameRole = Qt::UserRole + 1, ChangeFromRole, LevelRole, InitiallyShownRole };

    // Event handlers.
    void FormShow();
    void btnOkClick();
    void cbAll1Click();
    void cbAll2Click();
    void cbAll3Click();
    void clbCountriesClickCheck();
    void clbSequencesFilterClickCheck();
    void clbSTClickCheck();
    void cbM1Click(int Module);
    void VSTSectionSetChecked(QTreeWidgetItem* Node);
    void ExpandAll1Click();
    void CollapseAll1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadSectionFilterTree();
    void ApplyModuleFlagsToSectionTree();
    bool SaveSectionFilterSettings();
    void RebuildFilteredSectionsNameList();
    void DisableGroup(QGroupBox* Group);
    void SetSubtreeCheckState(QTreeWidgetItem* Node, Qt::CheckState State);
    void PropagateCheckStateUp(QTreeWidgetItem* Node);
    void SyncModuleCheckBoxes();
    void SetCheck(QTreeWidgetItem* Node, Qt::CheckState State);
    QTreeWidgetItem* AddSectionNode(QTreeWidgetItem* Parent, const TSectionFilterEntry& Entry, int Level);
    TSectionFilterEntry EntryOf(QTreeWidgetItem* Node) const;
    void SectionTreeContextMenu(const QPoint& Pos);
    QString Region() const;
    QCheckBox* ModuleBox(int Module) const;

    TTreeHost& m_host;
    TOpenedApplication& m_parse;
    bool isOnClickingCheck = false;
    QStringList EuCountryList;
    bool isProcessing = false;
    int m_settingChecks = 0; // check changes made by the dialog itself
    bool m_fillingLists = false;
    bool m_shown = false;
};
