// The regional pages of a sequence's Properties dialog: one filler per region and module-1
// version, and the envelopes chosen in the country lists of the EU and GC pages.

#include "shell/uDetail.h"
#include "shell/uDetailDialog.h"

#include "foundation/DisplayLookups.h"
#include "foundation/Settings.h"
#include "parsing/Envelopes.h"
#include "parsing/ModelHelpers.h"
#include "parsing/ParseModule.h"
#include "parsing/USAdmin.h"
#include "parsing/DisplayFormatting.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

using namespace PropertiesDialogs;

// ---- The country lists of the EU and GC pages ----

void TFrmDetail::countryListChange()
{
    // The EU and CH groups share one page, and FillCH stores its sequence in InternalSubmInfo too,
    // so the region test is what keeps a CH sequence from being read as an EU one. The pointer is
    // null until a page filler has set it.
    if (!InternalSubmInfo || InternalSubmInfo->Region != QLatin1String("eu")) return;
    const int index = countryList->currentIndex();
    if (index < 0 || index >= int(InternalSubmInfo->EuEnvelopeList.size())) return;
    const QString version = InternalSubmInfo->M1DTDVersion;
    TEuEnvelope* e = InternalSubmInfo->EuEnvelopeList[size_t(index)];
    // Versions are compared as text, character by character: "2.0" sorts before "3.0" and takes
    // this branch, as does an empty version. If the envelope is not of the expected class the cast
    // gives null, and the filler returns with the fields unchanged.
    if (version < QLatin1String("3.0"))
        FillEu20Envelope(dynamic_cast<TEu20Envelope*>(e), false);
    else if (!EU30MapVersion(version).isEmpty())
        FillEu30Envelope(dynamic_cast<TEU30Envelope*>(e));
}

// The GC counterpart of countryListChange: the chosen row picks the envelope and the module-1
// version picks its class. A version other than "1.0" or "1.1" changes nothing.
void TFrmDetail::cbbGCCountryListChange()
{
    if (!InternalSubmInfo || InternalSubmInfo->Region != QLatin1String("gc")) return;
    const int index = cbbGCCountryList->currentIndex();
    // Guards the placeholder row that FillGCPage adds when there are no countries: it is row 0,
    // but GCEnvelopeList is empty then, so nothing is read.
    if (index < 0 || index >= int(InternalSubmInfo->GCEnvelopeList.size())) return;
    TGCEnvelope* e = InternalSubmInfo->GCEnvelopeList[size_t(index)];
    if (InternalSubmInfo->M1DTDVersion == QLatin1String("1.0"))
        FillGC10Envelope(dynamic_cast<TGC10Envelope*>(e));
    else if (InternalSubmInfo->M1DTDVersion == QLatin1String("1.1"))
        FillGC11Envelope(dynamic_cast<TGC15Envelope*>(e));
}

// Serves both the first display, called by FillEU with `opening` true, and later choices in the
// country list, with `opening` false. A null envelope leaves the page as it was.
void TFrmDetail::FillEu20Envelope(const TEu20Envelope* e, bool opening)
{
    if (!e) return;
    EdtEuApplication->setText(Joined(e->ApplicationNumbers));
    EdtEuApplicant->setText(e->Applicant);
    // The agency is looked up by its code, except when the dialog opens on an envelope whose code
    // is blank or only spaces: then the names stored in the envelope are shown, so "A" and "B"
    // appear as "A, B". A choice in the country list goes through the lookup even with a blank
    // code.
    if (!opening || !e->AgencyCode.trimmed().isEmpty())
        EdtEuAgencyName->setText(Lookup(*this, GetEUAgencyName, e->AgencyCode));
    else
        EdtEuAgencyName->setText(Joined(e->AgencyNames));
    EdtEuAtc->setText(Joined(e->Atcs));
    const TSettings* s = SettingsOf(*this);
    // Without program settings there is nothing to translate the code with, so the raw code is
    // shown. Lookup does the same for the agency and the procedure type; this call is written out
    // because it also needs the application's submission types.
    EdtEuSub->setText(s ? GetEUSubmTypeDisp(*s, AppTypesOf(*this), e->SubmissionType) : e->SubmissionType);
    EdtEuProcedure->setText(Lookup(*this, GetProcedureTypeDisp, e->ProcedureType));
    EdtEuInvName->setText(Joined(e->InventedNames));
    EdtEuInn->setText(Joined(e->Inns));
    EdtEuSeq->setText(e->SeqNumber);
    // addItems appends, so without this clear the related sequences of the previously chosen
    // country would stay in the list. The text fields need no such step because setText replaces
    // their content.
    LBEURelatedSequence->clear();
    LBEURelatedSequence->addItems(e->RelatedSeqNumbers);
    EdtSubmDesc->setText(e->SubmissionDesc);
    mmoTracking->setPlainText(e->TrackingNumbers.join(u'\n'));
    edtSubNumber->setText(e->SubmissionNumber);
    edtSubMode->setText(e->SubmissionMode);
}

// Unlike the older envelope, this one keeps the submission type, number, mode and tracking numbers
// in a nested Submission object. That object may be absent, and the fields that depend on it are
// then set to empty text instead of keeping the last country's values.
void TFrmDetail::FillEu30Envelope(const TEU30Envelope* e)
{
    if (!e) return;
    EdtEuApplication->setText(Joined(e->ApplicationNumbers));
    EdtEuApplicant->setText(e->Applicant);
    EdtEuAgencyName->setText(Lookup(*this, GetEUAgencyName, e->AgencyCode));
    // This filler takes no ATC codes from the envelope, so the box is emptied.
    EdtEuAtc->clear();
    const TSettings* s = SettingsOf(*this);
    const QString type = e->Submission ? e->Submission->SubType : QString();
    EdtEuSub->setText(s ? GetEUSubmTypeDisp(*s, AppTypesOf(*this), type) : type);
    EdtEuProcedure->setText(Lookup(*this, GetProcedureTypeDisp, e->ProcedureType));
    EdtEuInvName->setText(Joined(e->InventedNames));
    EdtEuInn->setText(Joined(e->Inns));
    EdtEuSeq->setText(e->SeqNumber);
    LBEURelatedSequence->clear();
    LBEURelatedSequence->addItems(e->RelatedSeqNumbers);
    EdtSubmDesc->setText(e->SubmissionDesc);
    // Both pointers must be tested before the next line follows them: a Submission can exist
    // without a ProcedureTracking. The tracking numbers are shown one to a line.
    const bool tracked = e->Submission && e->Submission->ProcedureTracking;
    mmoTracking->setPlainText(tracked ? e->Submission->ProcedureTracking->TrackNumbers.join(u'\n') : QString());
    edtSubNumber->setText(e->Submission ? e->Submission->SubNumber : QString());
    edtSubMode->setText(e->Submission ? e->Submission->SubMode : QString());
}

namespace {

// Written as a template because the two GC envelope classes are read through the same member
// names; a class passed here must have them all. Related sequences go into one text field, joined
// with ", ", so switching country replaces them and no list has to be cleared.
template <class E> void FillGC(TFrmDetail& d, const E* e)
{
    if (!e) return;
    const TSettings* s = SettingsOf(d);
    d.edtGCApplicationNumber->setText(Joined(e->ApplicationNumbers));
    d.edtGCApplicant->setText(e->Applicant);
    d.edtGCAgency->setText(Lookup(d, GetGCAgencyName, e->AgencyCode));
    d.edtGCAtc->setText(Joined(e->Atcs));
    d.edtGCSubmissionType->setText(s ? GetGCSubmTypesDisp(*s, AppTypesOf(d), e->SubmissionType) : e->SubmissionType);
    d.edtGCProcedureType->setText(Lookup(d, GetProcedureTypeDisp, e->ProcedureType));
    d.edtGCInventedName->setText(Joined(e->InventedNames));
    d.edtGCInn->setText(Joined(e->Inns));
    d.edtGCSequenceNumber->setText(e->SequenceNumber);
    d.edtGCRelatedSeq->setText(Joined(e->RelatedSequences));
    d.edtGCDescription->setText(e->SubmissionDesc);
}

} // namespace

// Both members forward to the same template, which also handles the null that the callers'
// dynamic_cast gives for an envelope of another class.
void TFrmDetail::FillGC10Envelope(const TGC10Envelope* e) { FillGC(*this, e); }
void TFrmDetail::FillGC11Envelope(const TGC15Envelope* e) { FillGC(*this, e); }

// ---- Regional pages ----

namespace {

QString SubmInfoCaption() { return Text("ectd.subm.info", "Submission Information"); }

void FillUS(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsSubmInfo});
    d.setWindowTitle(SubmInfoCaption());
    d.EdtCompanyName->setText(s->CompanyName);
    d.EdtSubmDate->setText(s->SubmissionDate);
    d.EdtAppNumber->setText(s->ApplicationNumber);
    const TSettings* settings = SettingsOf(d);
    // The meaning of an application type code is looked up by region and module-1 version, so both
    // are passed along with the code.
    d.EdtAppType->setText(settings ? GetApplicationTypeDisp(*settings, s->Region, s->M1DTDVersion, s->ApplicationType)
                                   : s->ApplicationType);
    QString type;
    // From 3.3 on, the submission type is read from the applications in the US admin data instead
    // of from the sequence itself. Two applications with types that display as A and B give "A,
    // B", and two of the same type give it twice. Applications without submission info are
    // skipped, and without admin data the field stays empty.
    if (VersionNumber(s->M1DTDVersion) >= 3.3) {
        QStringList types;
        if (s->USAdmin && s->USAdmin->US33Admin)
            for (const auto& app : s->USAdmin->US33Admin->ApplicationSet)
                if (app && app->SubmissionInfo)
                    types << (d.Document ? getFormatedSubmissionType(*d.Document, app->SubmissionInfo->SubmissionType,
                                                                     s->Region)
                                         : app->SubmissionInfo->SubmissionType);
        type = types.join(QStringLiteral(", "));
    } else {
        type = getFormatedSubmissionType(s->SubmissionType);
    }
    d.EdtSubmType->setText(type);
    d.EdtSeqNumber->setText(s->SequenceNumber);
    for (const TProductName* p : s->ProductNameList)
        if (p) AddRow(d.lvProducts, {p->ProdType, p->ProdName});
    // The lists are filled without clearing them first. That works because
    // ShowSubmissionProperties makes a new dialog for each call and a US page is filled once;
    // filling it a second time would double the rows.
    d.lstRelatedSeq->addItems(s->RelatedSeqNumberList);
    d.MMSubmDescUS->appendPlainText(s->SequenceDescription);
}

void FillTW(TFrmDetail& d, TSubmissionInfo* s)
{
    // Taiwan reuses the US page, but its values come from TWSubmInfo. The page and title are set
    // before the null test below, so a sequence without that data still opens an empty page.
    d.ShowOnlyPages({d.tsSubmInfo});
    d.setWindowTitle(SubmInfoCaption());
    const TTWSubmission* t = s->TWSubmInfo;
    if (!t) return;
    d.EdtCompanyName->setText(t->CompanyName);
    d.EdtSubmDate->setText(t->SubmDate);
    d.EdtAppNumber->setText(t->ApplicationNum);
    // The type is shown in capitals without a settings lookup, so "abc" appears as "ABC".
    d.EdtAppType->setText(t->ApplicationType.toUpper());
    d.EdtSubmType->setText(getFormatedSubmissionType(t->SubmType));
    d.EdtSeqNumber->setText(t->SequenceNum);
    for (const auto& p : t->ProductNameList)
        if (p) AddRow(d.lvProducts, {p->ProdType, p->ProdName});
    d.lstRelatedSeq->addItems(t->RelatedSeqNumList);
}

// The envelope page of `s` with one region's group in front (the EU one with its country list).
void ShowEnvelopeGroup(TFrmDetail& d, TSubmissionInfo* s, bool eu)
{
    d.ShowOnlyPages({d.tsEnvelopes});
    d.setWindowTitle(SubmInfoCaption());
    // countryListChange reads this pointer, so it is set here, before FillEU puts rows into the
    // list.
    d.InternalSubmInfo = s;
    // Both groups sit on the one envelope page, so the other one has to be hidden as well. The
    // country list has its own visibility and is hidden for CH, which shows just one envelope.
    QWidget* shown = eu ? d.gbEU : d.gbCH;
    (eu ? d.gbCH : d.gbEU)->hide();
    d.countryList->setVisible(eu);
    shown->show();
    shown->raise();
}

void FillEU(TFrmDetail& d, TSubmissionInfo* s)
{
    ShowEnvelopeGroup(d, s, true);
    const QString version = s->M1DTDVersion;
    // These two tests mirror the branches in countryListChange and must stay in step with them;
    // otherwise the dialog could open on an envelope that later choices no longer fill, or the
    // reverse. EU30MapVersion returns an empty string for a version it does not map.
    const bool before30 = version < QLatin1String("3.0");
    const bool is30 = !EU30MapVersion(version).isEmpty();
    QStringList items;
    if (before30 || is30)
        for (const TEnvelopeBase* e : s->EnvelopeList) {
            // The country is a member of the concrete envelope classes, so the class has to be
            // found first. An entry of neither class adds no row.
            if (const auto* e20 = dynamic_cast<const TEu20Envelope*>(e))
                items << CountryItem(d, e20->Country);
            else if (const auto* e30 = dynamic_cast<const TEU30Envelope*>(e))
                items << CountryItem(d, e30->Country);
        }
    if (items.isEmpty()) items << QStringLiteral("<none>");
    d.countryList->addItems(items);
    // Row 0 goes with the front envelope, which is the one filled below, so the list and the
    // fields agree when the dialog opens.
    d.countryList->setCurrentIndex(0);
    const bool hasRecord = (before30 || is30) && !s->EuEnvelopeList.empty();
    if (!hasRecord) {
        // A version whose envelope is not read shows the page with the sequence number only.
        d.edtSubNumber->setText(s->SequenceNumber);
        return;
    }
    // hasRecord holds only if one of the two version tests did, so the else branch is reached just
    // for versions that EU30MapVersion maps.
    if (before30)
        d.FillEu20Envelope(dynamic_cast<TEu20Envelope*>(s->EuEnvelopeList.front()), true);
    else
        d.FillEu30Envelope(dynamic_cast<TEU30Envelope*>(s->EuEnvelopeList.front()));
}

void FillCH(TFrmDetail& d, TSubmissionInfo* s)
{
    ShowEnvelopeGroup(d, s, false);
    // Only the first envelope is shown. When the list is empty or its first entry is null, the
    // page still opens and gives the sequence number taken from the submission.
    const TCHEnvelope* e = s->CHEnvelopeList.empty() ? nullptr : s->CHEnvelopeList.front();
    if (!e) {
        d.edtCHECTDSeqNum->setText(s->SequenceNumber);
        return;
    }
    d.edtCHApplication->setText(Joined(e->ApplicationNumbers));
    // The backbone's DTD version chooses which paragraph-13 value the box shows.
    d.edtCHTPA->setText(s->DTDVersion < QLatin1String("1.2") ? e->Paragraph13Ltp : e->Paragraph13Tpa);
    d.lbCHRelated->addItems(e->RelatedECTDSequences);
    d.edtCHApplicant->setText(e->Applicant);
    d.edtCHAgency->setText(e->Agency);
    d.edtCHInvented->setText(Joined(e->InventedNames));
    d.edtCHINN->setText(Joined(e->Inns));
    d.edtDMFNum->setText(e->DmfNumber);
    d.edtDMFHolder->setText(e->DmfHolder);
    d.edtPMFNum->setText(e->PmfNumber);
    d.edtPMFHolder->setText(e->PmfHolder);
    d.edtCHECTDSeqNum->setText(e->ECTDSequence);
    const TSettings* settings = SettingsOf(d);
    // The type code comes from the submission, while the other values in this part come from the
    // envelope.
    d.edtCHSubmType->setText(settings ? GetCHSubmTypesDisp(*settings, AppTypesOf(d), s->SubmissionType)
                                      : s->SubmissionType);
    // Each galenic form becomes a row of name, Swissmedic number and galenic name. The last is an
    // optional object, and its cell is left empty when it is missing.
    for (const auto& g : e->GalenicForms)
        if (g)
            AddRow(d.lvGalenicForm, {g->Name, g->SwissmedicNumber, g->GalenicName ? g->GalenicName->Name : QString()});
    d.edtCHSubmDesc->setText(e->SubmissionDesc);
}

void FillCA(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsSubmissionInfo});
    d.setWindowTitle(SubmInfoCaption());
    d.EdtCAApplicant->setText(s->Applicant);
    d.EdtCAPrudctName->setText(s->ProductNameString);
    const TSettings* settings = SettingsOf(d);
    d.EdtCASubmType->setText(settings ? GetCASubmTypeDisp(*settings, AppTypesOf(d), s->SubmissionType)
                                      : s->SubmissionType);
    // Version "2.2" shows a description where the other versions show a submission date. Labels
    // and fields are switched together, and only the visible field is filled.
    const bool v22 = s->M1DTDVersion == QLatin1String("2.2");
    d.lbDescription->setVisible(v22);
    d.edtDescription->setVisible(v22);
    d.lbSubmiDate->setVisible(!v22);
    d.EdtCASubmDate->setVisible(!v22);
    if (v22)
        d.edtDescription->setText(s->SequenceDescription);
    else
        d.EdtCASubmDate->setText(s->SubmissionDate);
    d.EdtCASubmID->setText(s->SubmissionIdentifier);
    d.EdtCASequenceNumber->setText(s->SequenceNumber);
    d.lbCARelatedSequ->addItems(s->RelatedSeqNumberList);
}

void FillJP(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsJP});
    d.setWindowTitle(Text("msg.mainunit.jpheader.caption", "Header Information"));
    const TJPHeader* h = s->JPHeader;
    // Without a header the dialog still opens, with the page and its own caption but empty fields.
    if (!h) return;
    d.EdtJpTitle->setText(h->DocTitle);
    d.EdtJpID->setText(h->DocID);
    d.EdtJPSubmNumber->setText(h->SubmissionNumber);
    QString brands;
    for (const auto& b : h->BrandNameList) {
        if (!b || brands.contains(b->BrandName, Qt::CaseInsensitive)) continue;
        brands += brands.isEmpty() ? b->BrandName : QStringLiteral(", ") + b->BrandName;
    }
    d.EdtJPBrandName->setText(brands);
    d.EdtJpApplicant->setText(h->Applicant);
    d.EdtJpSubmDate->setText(h->SubmissionDate);
    d.EdtJpSubmType->setText(h->SubmissionType);
    for (const auto& c : h->CommonNameList)
        if (c) AddRow(d.LVJPCommonName, {c->SequenceNumber, c->GenericName});
}

void FillGCPage(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsGCSubmission});
    d.setWindowTitle(SubmInfoCaption());
    // cbbGCCountryListChange needs this pointer to find the envelope of a chosen row, so it is set
    // before the list gets its rows.
    d.InternalSubmInfo = s;
    QStringList items;
    for (const TEnvelopeBase* e : s->EnvelopeList) {
        if (const auto* g10 = dynamic_cast<const TGC10Envelope*>(e))
            items << CountryItem(d, g10->Country);
        else if (const auto* g15 = dynamic_cast<const TGC15Envelope*>(e))
            items << CountryItem(d, g15->Country);
    }
    if (items.isEmpty()) items << QStringLiteral("<") + Text("str.none", "none") + QStringLiteral(">");
    d.cbbGCCountryList->addItems(items);
    d.cbbGCCountryList->setCurrentIndex(0);
    // With no envelope to read, the submission itself supplies the sequence number and the other
    // fields stay empty.
    if (s->GCEnvelopeList.empty()) {
        d.edtGCSequenceNumber->setText(s->SequenceNumber);
        return;
    }
    // Here else means "1.1", because PageFor opens this page for "1.0" and "1.1" alone.
    if (s->M1DTDVersion == QLatin1String("1.0"))
        d.FillGC10Envelope(dynamic_cast<TGC10Envelope*>(s->GCEnvelopeList.front()));
    else
        d.FillGC11Envelope(dynamic_cast<TGC15Envelope*>(s->GCEnvelopeList.front()));
}

// Fills the fields both ZA envelope versions have in common. The envelope must not be null, which
// FillZA checks before each call. Values are joined with a bare comma, so X and Y give "X,Y", not
// the "X, Y" that Joined produces by default.
template <class E> void FillZACommon(TFrmDetail& d, const E* e)
{
    const QString comma = QStringLiteral(",");
    d.edtZAApplicationNumber->setText(Joined(e->ApplicationNumbers, comma));
    d.edtZAApplicant->setText(e->Applicant);
    d.edtZAProprietaryName->setText(Joined(e->ProprietaryNames, comma));
    d.edtZADosageForm->setText(Joined(e->DosageForms, comma));
    d.edtZAInns->setText(Joined(e->Inns, comma));
    d.edtZASequenceNumber->setText(e->SequenceNumber);
    d.edtZARelatedSequence->setText(Joined(e->RelatedSequences, comma));
}

void FillZA(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsZASubmission});
    d.setWindowTitle(SubmInfoCaption());
    d.InternalSubmInfo = s;
    const TSettings* settings = SettingsOf(d);
    auto types = [&](const QString& code) {
        return settings ? GetZASubmTypesDisp(*settings, AppTypesOf(d), code) : code;
    };
    // Adds the rows of one submission and can be called repeatedly, since rows accumulate in the
    // list. It accepts null, so the callers pass their pointers on unchecked.
    auto efficacies = [&](const TZASubmission* z) {
        if (!z) return;
        for (const auto& e : z->Efficacies)
            if (e) AddRow(d.lvZAEfficacy, {e->Desc, Lookup(d, GetEfficacyDataTypeDisp, e->DataType)});
    };
    TZAEnvelope* first = s->ZAEnvelopeList.empty() ? nullptr : s->ZAEnvelopeList.front();
    // The versions differ in two ways: "1.0" has one optional submission and dates in the second
    // column (index 1) of the multiple applications, while the other branch has a list of
    // submissions and application numbers there. The heading is set before the envelope is
    // checked, so it is right on an empty page too.
    if (s->M1DTDVersion == QLatin1String("1.0")) {
        d.lvZAMultipleApplications->headerItem()->setText(1, QStringLiteral("Date Of Applications"));
        const auto* e = dynamic_cast<const TZA10Envelope*>(first);
        if (!e) return;
        FillZACommon(d, e);
        d.edtZASubmissionType->setText(e->ZASubmission ? types(e->ZASubmission->SubmissionType) : QString());
        for (const auto& m : e->MultipleApplications)
            if (m) AddRow(d.lvZAMultipleApplications, {m->ProprietaryNames, m->DateOfApplications});
        efficacies(e->ZASubmission.get());
    } else {
        d.lvZAMultipleApplications->headerItem()->setText(1, QStringLiteral("Application Numbers"));
        const auto* e = dynamic_cast<const TZA21Envelope*>(first);
        if (!e) return;
        FillZACommon(d, e);
        // The types of all non-null submissions share one field, so A and B give "A,B"; their
        // efficacy rows are gathered in one list below.
        QStringList shown;
        for (const auto& z : e->ZASubmissions)
            if (z) shown << types(z->SubmissionType);
        d.edtZASubmissionType->setText(shown.join(QStringLiteral(",")));
        for (const auto& m : e->MultipleApplications)
            if (m) AddRow(d.lvZAMultipleApplications, {m->ProprietaryNames, m->ApplicationNumbers});
        for (const auto& z : e->ZASubmissions) efficacies(z.get());
    }
}

void FillAU(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsAUSubmission});
    d.setWindowTitle(SubmInfoCaption());
    d.InternalSubmInfo = s;
    const TAU30Envelope* e = s->AUEnvelopeList.empty() ? nullptr : s->AUEnvelopeList.front();
    if (!e) return;
    d.edtAUSubmissionID->setText(e->eSubID);
    d.edtAUARTGNumber->setText(Joined(e->ArtgNumbers));
    d.edtAUApplicant->setText(e->Applicant);
    d.edtAUSequenceNumber->setText(e->SequenceNumber);
    d.edtAURelatedSequence->setText(e->RelatedSequenceNumber);
    // The sequence type, activity lead and description are optional objects. A missing one is
    // treated as an empty code, which then passes through the same display step as a real one.
    const QString typeCode = e->SequenceType ? e->SequenceType->Code : QString();
    d.edtAUSubmissionType->setText(d.Document ? getFormatedSubmissionType(*d.Document, typeCode, QStringLiteral("au"))
                                              : typeCode);
    d.edtAUANNs->setText(Joined(e->Aans));
    d.edtAUProductNames->setText(Joined(e->ProductNames));
    const QString lead = e->RegActivityLead ? e->RegActivityLead->Code : QString();
    const QString desc = e->SequenceDescription ? e->SequenceDescription->Code : QString();
    const TSettings* settings = SettingsOf(d);
    d.edtAURegActivityLead->setText(settings ? settings->AU30Feature.GetRegAcitvityLeadDisplay(lead) : lead);
    d.edtAUSeqDesc->setText(settings ? settings->AU30Feature.GetSeqDescDisplay(desc) : desc);
}

// `features` is the display table of the envelope's own version, or null without program settings,
// in which case the activity lead is shown as its raw code. The sequence type depends on the
// document instead, so either can be translated without the other.
template <class E, class F> void FillTHFields(TFrmDetail& d, const E* e, const F* features)
{
    d.edtTHSubmissionID->setText(e->ESubmissionID);
    d.edtTHSequenceNumber->setText(e->SequenceNumber);
    d.edtTHSequenceType->setText(
        d.Document ? getFormatedSubmissionType(*d.Document, e->SequenceType, QStringLiteral("th")) : e->SequenceType);
    d.edtTHRegActivityLead->setText(features ? features->GetRegAcitvityLeadDisplay(e->RegActivityLead)
                                             : e->RegActivityLead);
    d.edtTHProductNames->setText(Joined(e->ProductNames));
    d.edtTHINNs->setText(Joined(e->Inns));
    d.edtTHLicensee->setText(e->Licensee);
    d.edtTHRelatedSequence->setText(e->RelatedSequence);
    d.edtTHSeqDescription->setText(e->SeqDescription);
}

void FillTH(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsTHSubmission});
    d.setWindowTitle(SubmInfoCaption());
    d.InternalSubmInfo = s;
    const bool v10 = s->M1DTDVersion == QLatin1String("1.0");
    // The licensee type, licensee name and contact e-mail are filled for "1.0" only, so their
    // visibility follows the same test.
    d.SetTHLicenseeFieldsVisible(v10);
    TTHEnvelope* first = s->THEnvelopeList.empty() ? nullptr : s->THEnvelopeList.front();
    const TSettings* settings = SettingsOf(d);
    if (v10) {
        const auto* e = dynamic_cast<const TTH10Envelope*>(first);
        if (!e) return;
        FillTHFields(d, e, settings ? &settings->THFeature.TH10Features : nullptr);
        d.edtTHLicenseeType->setText(e->LicenseeType);
        d.edtTHLicenseeName->setText(e->LicenseeName);
        d.edtTHContactEmail->setText(e->Email);
    } else {
        // Versions "0.91" and "0.92" both end up here and are read through the same envelope class
        // and display table.
        const auto* e = dynamic_cast<const TTH092Envelope*>(first);
        if (!e) return;
        FillTHFields(d, e, settings ? &settings->THFeature.TH092Features : nullptr);
    }
}

using TPageFiller = void (*)(TFrmDetail&, TSubmissionInfo*);

// The page of a region and module-1 version; null when it has none.
TPageFiller PageFor(const TSubmissionInfo& s)
{
    const QString& r = s.Region;
    const QString& v = s.M1DTDVersion;
    if (r == QLatin1String("us")) return FillUS;
    if (r == QLatin1String("tw")) return FillTW;
    // Every EU version has its page; versions whose envelope is not read show it without
    // envelope data.
    if (r == QLatin1String("eu")) return FillEU;
    if (r == QLatin1String("ch")) return FillCH;
    if (r == QLatin1String("ca")) return FillCA;
    if (r == QLatin1String("jp")) return FillJP;
    // GC, ZA and TH are admitted by exact version because their fillers test for "1.0" and treat
    // everything else as the other layout. Letting a new version in here means extending the
    // filler as well, and for GC also cbbGCCountryListChange.
    if (r == QLatin1String("gc") && (v == QLatin1String("1.0") || v == QLatin1String("1.1"))) return FillGCPage;
    if (r == QLatin1String("za") && (v == QLatin1String("1.0") || v == QLatin1String("2.1"))) return FillZA;
    if (r == QLatin1String("au")) return FillAU;
    if (r == QLatin1String("th")
        && (v == QLatin1String("0.91") || v == QLatin1String("0.92") || v == QLatin1String("1.0")))
        return FillTH;
    return nullptr;
}

} // namespace

void ShowSubmissionProperties(TSubmissionInfo* SubmInfo, std::shared_ptr<TOpenedApplication> Document)
{
    if (!SubmInfo) return;
    // The filler is chosen before the dialog is built, so an unsupported region or version opens
    // no window at all.
    const TPageFiller fill = PageFor(*SubmInfo);
    if (!fill) return;
    // The document pointer is moved into the dialog, so from here on it must be reached through
    // the dialog's Document and not the parameter. The dialog holds SubmInfo as a plain pointer,
    // so that object has to stay alive until RunDialog returns.
    TFrmDetail dialog(std::move(Document), DialogParent());
    fill(dialog, SubmInfo);
    RunDialog(dialog);
}
