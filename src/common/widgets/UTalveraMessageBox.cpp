/*
 * Shows a message dialog laid out by hand from the size of its font. TalveraMessageDlg passes the
 * call to a presenter when one is installed; otherwise CreateTalveraMessageDialog chooses the
 * buttons, breaks up web addresses, measures the text and places the icon, label and buttons, and
 * the form is run modally. A button's result travels in its "modalResult" property and its click
 * handler, and ends the form through done, which makes it the value exec returns. The text is kept
 * beside the label so that Ctrl+C can copy the whole form.
 */
#include "common/widgets/UTalveraMessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <memory>
#include <stdexcept>

namespace {

struct ButtonDef {
    const char* name;
    const char* caption;
    int result;
};

// A row's index is cast to TMsgDlgBtn when a form is built, so the rows must stay in the order of
// that enum.
const ButtonDef kButtons[] = {
    {"Yes", "&Yes", mrYes},
    {"No", "&No", mrNo},
    {"OK", "OK", mrOk},
    {"Cancel", "Cancel", mrCancel},
    {"Abort", "&Abort", mrAbort},
    {"Retry", "&Retry", mrRetry},
    {"Ignore", "&Ignore", mrIgnore},
    {"All", "&All", mrAll},
    {"NoToAll", "N&o to All", mrNoToAll},
    {"YesToAll", "Yes to &All", mrYesToAll},
    {"Help", "&Help", mrNone},
    {"Close", "&Close", mrClose},
};

// The product is taken in 64 bits, and half the divisor is added so that non-negative values round
// to the nearest: mulDiv(50, 7, 4) is 352 / 4 = 88, where the exact value is 87.5.
int mulDiv(int a, int b, int c) { return c == 0 ? 0 : int((qint64(a) * b + (c / 2)) / c); }

QSize averageCharSize(const QFontMetrics& fm)
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QSize(fm.horizontalAdvance(letters) / 52, fm.height());
}

QRect screenRect()
{
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry();
    return QRect(0, 0, 1280, 1024);
}

// Caption widths are measured once per run and remembered per button kind.
QHash<int, int>& captionWidths()
{
    static QHash<int, int> widths;
    return widths;
}

} // namespace

// Copies the text line by line: lineStart marks what is not yet copied, col counts the characters
// since then, and breakPos is the last place to cut. The cut falls after the break character, even
// one just past maxCol: with maxCol 5, "ab=cd=ef" becomes "ab=cd=" and "ef".
QString WrapAtBreakChars(const QString& text, int maxCol)
{
    // Existing CR LF breaks start a new line; a line longer than maxCol is cut after the last
    // break character ("=", "?", "\") seen on it, unless that is inside quotes.
    QString result;
    int lineStart = 0;
    int col = 0;
    int breakPos = -1;
    QChar quote;
    for (int pos = 0; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c == QLatin1Char('\r') && pos + 1 < text.size() && text[pos + 1] == QLatin1Char('\n')) {
            result += text.mid(lineStart, pos + 2 - lineStart);
            // Steps over the LF; the loop's own increment then moves on to the new line.
            pos += 1;
            lineStart = pos + 1;
            col = 0;
            breakPos = -1;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Only the character that opened a quotation closes it, so an apostrophe inside double
            // quotes changes nothing.
            if (quote == c)
                quote = QChar();
            else if (quote.isNull())
                quote = c;
        } else if (quote.isNull() && (c == QLatin1Char('=') || c == QLatin1Char('?') || c == QLatin1Char('\\'))) {
            breakPos = pos;
        }
        ++col;
        // An overlong line waits for an open quotation to close before it is cut, and stays whole
        // if it has no break character.
        if (quote.isNull() && col > maxCol && breakPos >= lineStart && breakPos < pos) {
            result += text.mid(lineStart, breakPos + 1 - lineStart) + QStringLiteral("\r\n");
            lineStart = breakPos + 1;
            // The characters already read past the cut belong to the new line. In the example
            // above, pos 6 and breakPos 5 give 1, for the "e".
            col = pos - breakPos;
            breakPos = -1;
        }
    }
    result += text.mid(lineStart);
    return result;
}

QString BreakWebAddressLines(const QString& message, int screenWidth)
{
    // The chunk length grows with the screen: 115 characters at a width of 1280, 172 at 1920.
    // Widths below 12 give 0, which would divide by zero further down.
    const int n = screenWidth * 115 / 1280;
    if (n <= 0) return message;
    QString head = message;
    QString tail;
    const int brace = message.indexOf(QLatin1Char('}'));
    if (brace >= 0) {
        // The head takes the "}" and the one character after it; what follows is added unbroken.
        // left and mid accept a position past the end, so a closing "}" leaves the tail empty.
        head = message.left(brace + 2);
        tail = message.mid(brace + 2);
    }
    QString result;
    // With n = 115, a head of 300 characters makes two chunks and a remainder of 70.
    const int chunks = int(head.size()) / n;
    for (int k = 0; k < chunks; ++k) {
        // Each pass wraps what the earlier ones gathered, then adds the next n characters with a
        // line break.
        result = WrapAtBreakChars(result, 115);
        result += head.mid(k * n, n) + QStringLiteral("\r\n");
    }
    result += head.mid(chunks * n);
    result += tail;
    return result;
}

TMessageForm::TMessageForm(QWidget* owner) : QDialog(owner) { }

QString TMessageForm::GetFormText() const
{
    const QString divider = QString(27, QLatin1Char('-')) + QStringLiteral("\r\n");
    QString buttons;
    // Captions lose their "&" mnemonic marks in the copied text.
    for (QPushButton* b : m_buttons) buttons += b->text().remove(QLatin1Char('&')) + QStringLiteral("   ");
    return divider + windowTitle() + QStringLiteral("\r\n") + divider + m_messageText + QStringLiteral("\r\n") + divider
        + buttons + QStringLiteral("\r\n") + divider;
}

void TMessageForm::WriteToClipBoard(const QString& text)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) throw std::runtime_error("Cannot open clipboard");
    cb->setText(text);
}

bool TMessageForm::CustomKeyDown(QKeyEvent* event)
{
    // The keypad flag is ignored, but another modifier such as Shift makes this a different
    // shortcut.
    if (event->key() == Qt::Key_C && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        QApplication::beep();
        WriteToClipBoard(GetFormText());
        return true;
    }
    return false;
}

void TMessageForm::HelpButtonClick()
{
    // No context help in this program; the button is shown for callers that ask for it.
}

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    if (CustomKeyDown(event)) return;
    // Escape answers like the cancel button, which need not be Cancel: with only Yes and No it
    // returns mrNo. Handling it here keeps QDialog from turning it into reject.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_cancelButton)
            done(m_cancelButton->property("modalResult").toInt());
        else
            done(mrCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMessageForm::closeEvent(QCloseEvent* event)
{
    setResult(mrCancel);
    event->accept();
    QDialog::closeEvent(event);
}

// QDialog's own version would end with Rejected; this makes exec return mrCancel instead.
void TMessageForm::reject() { done(mrCancel); }

// Builds the form without showing it. Sizes come first, since the window is fixed to the space
// that text, icon and buttons need; the widgets are then placed by coordinates, with no layout
// object.
TMessageForm* CreateTalveraMessageDialog(const QString& Msg, const QString& MsgTitle, TMsgDlgType kind,
                                         const TMsgDlgButtons& buttons)
{
    auto* form = new TMessageForm(QApplication::activeWindow());
    form->setObjectName(QStringLiteral("MessageForm"));
    form->setLayoutDirection(QApplication::layoutDirection());
    form->setFont(QApplication::font("QMessageBox"));

    const QFontMetrics fm(form->font());
    const QSize du = averageCharSize(fm);
    // Distances are given in quarters of the average character width and eighths of its height, so
    // they scale with the font. A width of 7 makes this margin (56 + 2) / 4 = 14.
    const int hMargin = mulDiv(8, du.width(), 4);
    const int vMargin = mulDiv(8, du.height(), 8);
    const int hSpacing = mulDiv(10, du.width(), 4);
    const int vSpacing = mulDiv(10, du.height(), 8);
    const int buttonHeight = mulDiv(14, du.height(), 8);
    const int buttonSpacing = mulDiv(4, du.width(), 4);

    QList<int> kinds;
    // Walking the table gives the buttons its order from left to right, whatever the caller's set
    // looks like.
    for (int i = 0; i < int(std::size(kButtons)); ++i)
        if (buttons.contains(TMsgDlgBtn(i))) kinds.append(i);

    int buttonWidth = mulDiv(50, du.width(), 4);
    for (int k : kinds) {
        auto& widths = captionWidths();
        if (!widths.contains(k)) {
            QString plain = QString::fromLatin1(kButtons[k].caption);
            plain.remove(QLatin1Char('&'));
            widths.insert(k, fm.horizontalAdvance(plain) + 8);
        }
        // All buttons share the width of the widest caption, or the minimum above if that is
        // larger.
        buttonWidth = std::max(buttonWidth, captionWidths().value(k));
    }

    const QRect screen = screenRect();
    QString text = Msg;
    if (Msg.toLower().contains(QLatin1String("http://")) || Msg.toLower().contains(QLatin1String("https://")))
        text = BreakWebAddressLines(Msg, screen.width());
    form->m_messageText = text;
    QString shown = text;
    // The label gets plain LF breaks, while m_messageText keeps CR LF for the clipboard.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    // The text wraps at half the screen's width; the height of 0 is only a starting value, as the
    // returned rectangle grows to fit.
    const QRect textRect = fm.boundingRect(QRect(0, 0, screen.width() / 2, 0),
                                           Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignLeft, shown);
    const int textWidth = textRect.width();
    const int textHeight = textRect.height();
    int blockWidth = textWidth;
    int blockHeight = textHeight;
    const bool hasIcon = kind != mtCustom;
    if (hasIcon) {
        blockWidth += 32 + hSpacing;
        blockHeight = std::max(blockHeight, 32);
    }
    const int nButtons = int(kinds.size());
    // Two buttons of 88 with a spacing of 7 take 183. Without buttons the formula would give a
    // negative width, hence the 0.
    const int groupWidth = nButtons ? buttonWidth * nButtons + buttonSpacing * (nButtons - 1) : 0;
    const int clientWidth = std::max(blockWidth, groupWidth) + 2 * hMargin;
    const int clientHeight = blockHeight + buttonHeight + vSpacing + 2 * vMargin;

    form->setWindowTitle(MsgTitle);
    form->setFixedSize(clientWidth, clientHeight);
    form->move(screen.center() - QPoint(clientWidth / 2, clientHeight / 2));

    if (hasIcon) {
        // Kinds not named in the switch keep the warning icon.
        QStyle::StandardPixmap sp = QStyle::SP_MessageBoxWarning;
        switch (kind) {
        case mtError:
            sp = QStyle::SP_MessageBoxCritical;
            break;
        case mtInformation:
            sp = QStyle::SP_MessageBoxInformation;
            break;
        case mtConfirmation:
            sp = QStyle::SP_MessageBoxQuestion;
            break;
        default:
            break;
        }
        auto* image = new QLabel(form);
        image->setObjectName(QStringLiteral("Image"));
        image->setGeometry(hMargin, vMargin, 32, 32);
        image->setPixmap(form->style()->standardIcon(sp).pixmap(32, 32));
    }

    auto* label = new QLabel(shown, form);
    label->setObjectName(QStringLiteral("Message"));
    label->setWordWrap(true);
    // Markup in a message is shown as typed, not interpreted.
    label->setTextFormat(Qt::PlainText);
    // The text takes the right end of the block, which leaves room for the icon and its spacing on
    // the left; without an icon this is just hMargin.
    int left = hMargin + blockWidth - textWidth;
    if (form->layoutDirection() == Qt::RightToLeft) left = clientWidth - left - textWidth;
    label->setGeometry(left, vMargin, textWidth, textHeight);
    form->Message = label;

    auto has = [&](TMsgDlgBtn b) { return buttons.contains(b); };
    // Enter and Escape each get the first button present in their own order of preference. A lone
    // OK serves as both; when no candidate is present, none is recorded and keyPressEvent falls
    // back to mrCancel.
    const TMsgDlgBtn defaultKind = has(mbOK) ? mbOK : (has(mbYes) ? mbYes : mbRetry);
    const TMsgDlgBtn cancelKind = has(mbCancel) ? mbCancel : (has(mbNo) ? mbNo : mbOK);

    int x = (clientWidth - groupWidth) / 2;
    const int top = blockHeight + vMargin + vSpacing;
    for (int k : kinds) {
        auto* b = new QPushButton(QString::fromLatin1(kButtons[k].caption), form);
        b->setObjectName(QString::fromLatin1(kButtons[k].name));
        b->setProperty("modalResult", kButtons[k].result);
        b->setGeometry(x, top, buttonWidth, buttonHeight);
        // An auto-default button becomes the default when it gets the focus; turning that off
        // keeps the default on the button chosen below.
        b->setAutoDefault(false);
        x += buttonWidth + buttonSpacing;
        form->m_buttons.append(b);
        if (TMsgDlgBtn(k) == defaultKind) {
            b->setDefault(true);
            form->m_defaultButton = b;
        }
        if (TMsgDlgBtn(k) == cancelKind) form->m_cancelButton = b;
        const int result = kButtons[k].result;
        // Help has no result to return, so its click leaves the form open.
        if (TMsgDlgBtn(k) == mbHelp)
            QObject::connect(b, &QPushButton::clicked, form, [form] { form->HelpButtonClick(); });
        else
            QObject::connect(b, &QPushButton::clicked, form, [form, result] { form->done(result); });
    }
    if (form->m_defaultButton) form->m_defaultButton->setFocus();
    return form;
}

namespace {
TMessageDlgPresenter& presenter()
{
    // A local static is made on first use, so a presenter can be installed even while other files'
    // globals are being set up.
    static TMessageDlgPresenter p;
    return p;
}
} // namespace

void SetMessageDlgPresenter(TMessageDlgPresenter p) { presenter() = std::move(p); }

int TalveraMessageDlg(const QString& Msg, const QString& MsgTitle, TMsgDlgType kind, const TMsgDlgButtons& buttons,
                      bool ShowClose)
{
    // An installed presenter replaces the form entirely and is not told about ShowClose. Setting
    // an empty one brings the form back.
    if (presenter()) return presenter()(Msg, MsgTitle, kind, buttons);
    std::unique_ptr<TMessageForm> form(CreateTalveraMessageDialog(Msg, MsgTitle, kind, buttons));
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    // CustomizeWindowHint turns off the default title bar controls, so the system menu and close
    // button appear only when asked for here.
    if (ShowClose) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    form->setWindowFlags(flags);
    form->setModal(true);
    return form->exec();
}
