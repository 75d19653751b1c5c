/*
 * Shows a message as rich text in a modal box and reports whether the user agreed. alert() passes
 * its text through _spaced(), which splits it into paragraphs and escapes each before adding its
 * own tags, so no markup from the message takes effect. exec() blocks until the box closes, and
 * only then is the clicked button read.
 */
#include "alert.h"

#include "constants.h"
#include "core/base/identity.h"
#include "presentation/icons.h"

#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace app {

namespace {

QString escaped(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#x27;"));
}

}  // namespace

QString _spaced(const QString& text, bool ask)
{
    // Line feeds are already break tags when this runs, so bold can span lines within a paragraph
    // but never two paragraphs.
    static const QRegularExpression bold(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    const QStringList paragraphs = text.split(QStringLiteral("\n\n"));
    QString rich;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const bool last = i == paragraphs.size() - 1;
        // Escaped first: the texts can be paths or error messages with "<" in them.
        const QString body = escaped(paragraphs[i]).replace(QLatin1Char('\n'), QLatin1String("<br>"))
                                 .replace(bold, QStringLiteral("<b>\\1</b>"));
        QString style = QStringLiteral("margin:%1px 0 %2px 0")
                            .arg(last && ask ? DIALOG_ASK_TOP : 0)
                            .arg(last ? 0 : DIALOG_PARA_GAP);
        if (last && ask)
            style += QStringLiteral(";font-weight:600");
        // One arg() call fills both places in a single pass, so a "%1" inside the message stays
        // literal.
        rich += QStringLiteral("<p style=\"%1\">%2</p>").arg(style, body);
    }
    return rich;
}

bool alert(QWidget* parent, const QString& text, bool ask)
{
    const QString& name = identity::current().APP_NAME;
    QMessageBox box(parent);
    box.setIconPixmap(icons::app_logo(64));
    box.setWindowTitle(name);
    box.setText(name);
    box.setInformativeText(_spaced(text, ask));
    box.setTextFormat(Qt::RichText);
    if (ask) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Desktop styles give standard buttons a stock icon; the program's other buttons carry none.
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon());
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    // button() gives null for a button the box lacks, so a null clicked has to be ruled out before
    // the comparisons.
    return clicked && (clicked == box.button(QMessageBox::Yes) || clicked == box.button(QMessageBox::Ok));
}

}  // namespace app
