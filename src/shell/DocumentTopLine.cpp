// The regional upper lines of the top information bar: EU envelope records (with the country
// list of a sequence sent to several countries) and Swiss envelope records; the labels' hints.

#include "shell/DocumentInfo.h"

#include "foundation/DisplayLookups.h"
#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "parsing/Envelopes.h"
#include "foundation/OpenedApplication.h"
#include "foundation/widgets/MainWindowServices.h"
#include "foundation/widgets/NamedControls.h"
#include "parsing/ParseModule.h"
#include "parsing/DisplayFormatting.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

namespace {

// A tool tip takes a text that looks like markup for rich text: such a text goes in escaped,
// inside a paragraph that keeps its spaces, and shows as written.
QString PlainHint(const QString& text)
{
    // Text that Qt would not take for markup goes in unchanged; the escaped form is needed for the
    // rest alone.
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

// A label's hint is its text, shown while the mouse is over it.
class TTopLabelHints : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            // Set on entering, before Qt asks for the tool tip, so the hint has the text the label
            // holds at that moment. A text changed under a resting mouse reaches the hint the next
            // time the mouse enters.
            if (event->type() == QEvent::Enter)
                label->setToolTip(PlainHint(label->text()));
            else if (event->type() == QEvent::Leave)
                QToolTip::hideText();
        }
        // The base class lets the event pass on, so the label still handles it as usual.
        return QObject::eventFilter(watched, event);
    }
};

// What the top line's texts are looked up in: the user's settings and the application shown.
struct TopLineLookups {
    // The application is held by shared pointer, so the submission types looked up through it stay
    // valid as long as this object lives.
    explicit TopLineLookups(TMainWindowServices& services)
        : Settings(services.Catalog().UserSettings), Shown(services.ShownDocument())
    { }
    const TAppSubmissionTypes& AppTypes() const
    {
        // Static, because a reference to it is returned and must outlive the call.
        static const TAppSubmissionTypes empty;
        return Shown && Shown->ApplicationInfo ? Shown->ApplicationInfo->GetAllSubmissionTypes() : empty;
    }
    const TSettings* Settings;
    std::shared_ptr<TOpenedApplication> Shown;
};

// Without user settings there is no table to look in, and the code itself serves as the text. The
// next two functions follow the same rule.
QString CountryName(const TopLineLookups& l, const QString& code)
{
    return l.Settings ? GetDestinationCodeDisp(*l.Settings, code) : code;
}

QString EuSubmissionType(const TopLineLookups& l, const QString& code)
{
    return l.Settings ? GetEUSubmTypeDisp(*l.Settings, l.AppTypes(), code) : code;
}

QString ProcedureType(const TopLineLookups& l, const QString& code)
{
    return l.Settings ? GetProcedureTypeDisp(*l.Settings, code) : code;
}

// The country is a member of the concrete envelope kinds and not read through the base, hence the
// casts. A null envelope or another kind gives an empty string.
QString EnvelopeCountry(const TEuEnvelope* e)
{
    if (const auto* e20 = dynamic_cast<const TEu20Envelope*>(e)) return e20->Country;
    if (const auto* e30 = dynamic_cast<const TEU30Envelope*>(e)) return e30->Country;
    return QString();
}

void Show(QWidget* w, bool shown)
{
    if (w) w->setVisible(shown);
}

} // namespace

void TDocumentInfo::CreateTopBar(QWidget* parentWidget)
{
    m_bar.PnlTopBar = NewNamedPanel(parentWidget, "PnlTopBar");
    auto* top = new QHBoxLayout(m_bar.PnlTopBar);
    top->setContentsMargins(4, 2, 4, 2);
    m_bar.CbCountryList = new QComboBox(m_bar.PnlTopBar);
    m_bar.CbCountryList->setObjectName(QStringLiteral("CbCountryList"));
    m_bar.CbCountryList->setMinimumWidth(140);
    const auto label = [this](const char* name) {
        auto* l = new QLabel(m_bar.PnlTopBar);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    m_bar.imgStatus = label("imgStatus");
    m_bar.LblTop01 = label("LblTop01");
    m_bar.LblTop02 = label("LblTop02");
    m_bar.LblTop03 = label("LblTop03");
    m_bar.LblTop04 = label("LblTop04");
    m_bar.rzmbTools = new QWidget(m_bar.PnlTopBar);
    m_bar.rzmbTools->setObjectName(QStringLiteral("rzmbTools"));
    auto* tools = new QHBoxLayout(m_bar.rzmbTools);
    tools->setContentsMargins(0, 0, 0, 0);
    // The order here is the order from left to right in the bar. The widgets start hidden, and the
    // Show methods open those that an item needs.
    for (QWidget* w : std::initializer_list<QWidget*>{m_bar.CbCountryList, m_bar.imgStatus, m_bar.LblTop01,
                                                      m_bar.LblTop02, m_bar.LblTop03, m_bar.LblTop04}) {
        top->addWidget(w);
        w->hide();
    }
    // The stretch takes the free width, which keeps the tools at the right end however long the
    // labels are.
    top->addStretch(1);
    top->addWidget(m_bar.rzmbTools);
    m_bar.rzmbTools->hide();

    auto* hints = new TTopLabelHints(this);
    // The labels show submission data (envelope values, titles, paths): always as plain text.
    for (QLabel* label : {m_bar.LblTop01, m_bar.LblTop02, m_bar.LblTop03, m_bar.LblTop04})
        if (label) {
            label->setTextFormat(Qt::PlainText);
            label->installEventFilter(hints);
        }
    // The signal also comes when code fills or clears the list, not just on a user's choice;
    // CbCountryListChange sorts those cases out.
    connect(m_bar.CbCountryList, &QComboBox::currentIndexChanged, this, [this] { CbCountryListChange(); });
}

void TDocumentInfo::ClearTopLine()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_bar.LblTop01, m_bar.LblTop02, m_bar.LblTop03, m_bar.LblTop04,
                                                      m_bar.rzmbTools, m_bar.CbCountryList, m_bar.imgStatus})
        w->hide();
    // The picture alone is emptied. The labels keep their texts and the list its entries, hidden,
    // which is the difference from ResetTopLine.
    m_bar.imgStatus->clear();
}

void TDocumentInfo::ResetTopLine()
{
    for (QLabel* l : {m_bar.LblTop01, m_bar.LblTop02, m_bar.LblTop03, m_bar.LblTop04}) {
        l->clear();
        l->hide();
    }
    // The entries hold bare addresses of envelope records, so they have to go before the
    // application that owns the records does. The signal this sends arrives with index -1 and is
    // ignored by CbCountryListChange.
    m_bar.CbCountryList->clear();
    m_bar.CbCountryList->hide();
    m_bar.rzmbTools->hide();
}

void TDocumentInfo::SetTopLineInfoEu(const TEuEnvelope* EuEnvelope)
{
    if (!EuEnvelope || !m_bar.LblTop01) return;
    const TopLineLookups lookups(m_services);
    QString line =
        CountryName(lookups, EnvelopeCountry(EuEnvelope)) + QLatin1Char(' ') + GetEUEnvelopSeqNumber(EuEnvelope);
    QString atc;
    // Adds each part with its own separator and skips blank ones, so no stray dash or comma is
    // left. After "Germany 0001", number "123", type text "T" and procedure text "P" give "Germany
    // 0001-123 T, P"; without a number it reads "Germany 0001 T, P".
    auto addTypes = [&line, &lookups](const QStringList& numbers, const QString& type, const QString& procedure) {
        const QString joined = JoinWithCommas(numbers);
        if (!joined.trimmed().isEmpty()) line += QLatin1Char('-') + joined;
        if (!type.trimmed().isEmpty()) line += QLatin1Char(' ') + EuSubmissionType(lookups, type);
        if (!procedure.trimmed().isEmpty()) line += QStringLiteral(", ") + ProcedureType(lookups, procedure);
    };
    if (const auto* e20 = dynamic_cast<const TEu20Envelope*>(EuEnvelope)) {
        addTypes(e20->ApplicationNumbers, e20->SubmissionType, e20->ProcedureType);
        if (!e20->Atcs.isEmpty()) atc = LangText("ectd.atc", "ATC") + QStringLiteral(": ") + JoinWithCommas(e20->Atcs);
    } else if (const auto* e30 = dynamic_cast<const TEU30Envelope*>(EuEnvelope)) {
        // This kind has its type in a separate submission record, which may be null; the type is
        // then left out of the line.
        addTypes(e30->ApplicationNumbers, e30->Submission ? e30->Submission->SubType : QString(), e30->ProcedureType);
    }
    m_bar.LblTop01->setText(line);
    // Written even when empty, so the ATC codes of a country chosen before do not stay beside the
    // new one's line.
    m_bar.LblTop02->setText(atc);
    Show(m_bar.LblTop01, true);
    Show(m_bar.LblTop02, true);
    Show(m_bar.LblTop03, true);
    Show(m_bar.rzmbTools, true);
    Show(m_bar.LblTop04, false);
}

void TDocumentInfo::SetupToplineInfoCH(const TCHEnvelope* CHEnvelope)
{
    if (!CHEnvelope || !m_bar.LblTop01) return;
    QString line;
    const QString numbers = JoinWithCommas(CHEnvelope->ApplicationNumbers);
    // The dash belongs to the numbers: "123" and sequence "0001" give "123-0001", while an
    // envelope without numbers shows "0001" alone.
    if (!numbers.trimmed().isEmpty()) line = numbers + QLatin1Char('-');
    line += CHEnvelope->ECTDSequence;
    const TopLineLookups lookups(m_services);
    const TSettings* s = lookups.Settings;
    // An envelope can carry several submission types; each is added after a space, in the
    // envelope's order.
    for (const QString& code : CHEnvelope->SubmissionType)
        line += QLatin1Char(' ') + (s ? GetCHSubmTypesDisp(*s, lookups.AppTypes(), code) : code);
    m_bar.LblTop01->setText(line);
    Show(m_bar.LblTop01, true);
    Show(m_bar.LblTop03, true);
    Show(m_bar.rzmbTools, true);
    Show(m_bar.LblTop02, false);
    Show(m_bar.LblTop04, false);
}

void TDocumentInfo::CbCountryListChange()
{
    QComboBox* list = m_bar.CbCountryList;
    // Index -1 means that the list has no choice, as after clearing. The flag is set while
    // ShowEuTopLine changes the list, when the bar must not follow the half-filled entries.
    if (!list || m_fillingCountries || list->currentIndex() < 0) return;
    // The entry's data is the record's address as stored by ShowEuTopLine. It is valid while the
    // application that owns the envelopes is open.
    const auto* record = reinterpret_cast<const TEuEnvelope*>(list->currentData().value<quintptr>());
    if (record) SetTopLineInfoEu(record);
}

void TDocumentInfo::ShowEuTopLine(const TSubmissionInfo* Subm, const TLeafInfo* Leaf)
{
    const TopLineLookups lookups(m_services);
    QComboBox* list = m_bar.CbCountryList;
    if (list) {
        // Clearing moves the current index and so sends the change signal; the flag keeps that
        // from reaching the bar.
        m_fillingCountries = true;
        list->hide();
        list->clear();
        m_fillingCountries = false;
    }
    std::vector<const TEuEnvelope*> records;
    // Null entries are dropped first, so the size tests below count real records and `front()` is
    // not null.
    for (const TEuEnvelope* e : Subm->EuEnvelopeList)
        if (e) records.push_back(e);
    // With no record the upper line is hidden. The caller still writes the lower line, so the
    // document's title is shown.
    if (records.empty()) {
        Show(m_bar.LblTop01, false);
        Show(m_bar.LblTop02, false);
        Show(m_bar.LblTop04, false);
        Show(m_bar.rzmbTools, true);
        return;
    }
    if (records.size() == 1) {
        SetTopLineInfoEu(records.front());
        return;
    }
    // A leaf in a country's own section shows that country's record, and the list stays hidden
    // because there is nothing to choose.
    if (Leaf && !Leaf->Extras().SectionSpecificCountry.trimmed().isEmpty()) {
        const QString country = Leaf->Extras().SectionSpecificCountry.toUpper();
        const TEuEnvelope* chosen = records.front();
        for (const TEuEnvelope* e : records) {
            const QString name = CountryName(lookups, EnvelopeCountry(e)).toUpper();
            // The section's country may carry more after the name: "GERMANY (DE)" matches
            // "GERMANY". An empty name is skipped because each string starts with it and it would
            // match at once. Without a match the first record stays chosen.
            if (!name.isEmpty() && country.startsWith(name)) {
                chosen = e;
                break;
            }
        }
        SetTopLineInfoEu(chosen);
        return;
    }
    // Shown before the list is built, so the upper line is right even when the list ends up
    // hidden.
    SetTopLineInfoEu(records.front());
    if (!list) return;
    // One entry per country; filling the list does not redraw the bar.
    m_fillingCountries = true;
    QStringList seen;
    for (const TEuEnvelope* e : records) {
        const QString code = EnvelopeCountry(e);
        // The first record of a country wins: records for de, de and fr give two entries, and the
        // second de record cannot be chosen.
        if (seen.contains(code)) continue;
        seen << code;
        list->addItem(code + QStringLiteral(" - ") + CountryName(lookups, code), QVariant::fromValue(quintptr(e)));
    }
    m_fillingCountries = false;
    // Several records of a single country leave one entry, which is no choice, so the list stays
    // hidden.
    if (list->count() > 1) {
        list->show();
        list->setCurrentIndex(0);
        // Adding the first entry to an empty list already made it current, so setting index 0
        // again sends no signal. The call is made by hand to bring the bar in line with the entry
        // shown.
        CbCountryListChange();
    }
}
