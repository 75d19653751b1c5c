// The application's message box, driven with real keys and window closing, and the rich text of its paragraphs.
#include "core/base/identity.h"
#include "presentation/theme.h"
#include "support/modal.h"
#include "ui/alert.h"

#include <QApplication>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace {

using modal::when_shown;

// Dialog buttons with the style's stock icons, as X11 desktops draw them.
class StockIconStyle : public QProxyStyle {
public:
    // Answers 1 for the button box icon hint and passes the other hints to the wrapped style.
    // Without this, the check in the_box that no button has an icon could pass merely because the
    // platform's style draws none.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Parses the rich text with Qt's own engine, so a test can read back blocks, margins and weights
// instead of comparing markup. The QTextBlock handles taken from the document are only valid while
// it lives, so callers keep the returned pointer in a local.
std::unique_ptr<QTextDocument> rendered(const QString& rich)
{
    auto document = std::make_unique<QTextDocument>();
    document->setHtml(rich);
    return document;
}

}  // namespace

// Checks the message box from the inside out: spaced compares the exact markup made by
// app::_spaced, spaced_renders_as_meant parses that markup to see what a reader gets, and the_box
// opens the real dialog and expects its informative text to equal the same _spaced output.
class TestAlert : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QApplication takes ownership of the style, so nothing here deletes it.
        QApplication::setStyle(new StockIconStyle);
        qApp->setStyleSheet(theme::QSS());
    }

    // Each row gives a message, whether it asks a question, and the markup expected. A blank line
    // splits paragraphs; each but the last gets a 7px bottom margin, and the last gets 0.
    void spaced_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<QString>("rich");
        QTest::newRow("one paragraph") << "Saved." << false << "<p style=\"margin:0px 0 0px 0\">Saved.</p>";
        // With ask set, the last paragraph is the question: it gets a 10px top margin and weight
        // 600. The next row has two paragraphs without asking, and its last one stays plain.
        QTest::newRow("asking")
            << "The clip is long.\n\nExport anyway?" << true
            << "<p style=\"margin:0px 0 7px 0\">The clip is long.</p>"
               "<p style=\"margin:10px 0 0px 0;font-weight:600\">Export anyway?</p>";
        QTest::newRow("telling, two paragraphs")
            << "a\n\nb" << false << "<p style=\"margin:0px 0 7px 0\">a</p><p style=\"margin:0px 0 0px 0\">b</p>";
        // Four line feeds are two separators in a row, so the text splits into "a", an empty
        // paragraph and "b".
        QTest::newRow("empty paragraphs kept") << "a\n\n\n\nb" << false
                                               << "<p style=\"margin:0px 0 7px 0\">a</p>"
                                                  "<p style=\"margin:0px 0 7px 0\"></p>"
                                                  "<p style=\"margin:0px 0 0px 0\">b</p>";
        // A single line feed does not split; it becomes a br inside the one paragraph.
        QTest::newRow("line feed") << "one\ntwo" << false << "<p style=\"margin:0px 0 0px 0\">one<br>two</p>";
        QTest::newRow("markup escaped")
            << "<b>x</b> & \"q\" 'a'" << false
            << "<p style=\"margin:0px 0 0px 0\">&lt;b&gt;x&lt;/b&gt; &amp; &quot;q&quot; &#x27;a&#x27;</p>";
        // Two bold stretches in one line: a longest match would run from the first marker to the
        // last and make "is" bold too.
        QTest::newRow("bold, shortest") << "**Vellumo** is **new**" << false
                                        << "<p style=\"margin:0px 0 0px 0\"><b>Vellumo</b> is <b>new</b></p>";
        QTest::newRow("bold needs a character") << "****" << false << "<p style=\"margin:0px 0 0px 0\">****</p>";
        // The first two markers pair up around "a"; the third has no partner and stays as two
        // literal asterisks.
        QTest::newRow("an odd marker stays") << "**a**b**" << false
                                             << "<p style=\"margin:0px 0 0px 0\"><b>a</b>b**</p>";
        // Escaping applies inside bold as well, so typed markup between the markers can't turn
        // into a tag.
        QTest::newRow("bold of markup") << "**<i>**" << false
                                        << "<p style=\"margin:0px 0 0px 0\"><b>&lt;i&gt;</b></p>";
    }
    void spaced()
    {
        QFETCH(QString, text);
        QFETCH(bool, ask);
        QTEST(app::_spaced(text, ask), "rich");
    }

    // Follows the markup through Qt's parser, since a string that looks right could still render
    // differently.
    void spaced_renders_as_meant()
    {
        const auto typed = rendered(app::_spaced(QStringLiteral("<b>not bold</b> C:\\a&b\n\n**bold**"), true));
        QCOMPARE(typed->blockCount(), 2);
        const QTextBlock first = typed->firstBlock();
        const QTextBlock question = first.next();
        // The typed tags, backslash and ampersand come back as plain characters, and the weight
        // below stays normal, so the "<b>" had no effect.
        QCOMPARE(first.text(), QStringLiteral("<b>not bold</b> C:\\a&b"));
        QCOMPARE(first.charFormat().fontWeight(), int(QFont::Normal));
        QCOMPARE(first.blockFormat().bottomMargin(), 7.0);
        QCOMPARE(question.text(), QStringLiteral("bold"));
        QCOMPARE(question.blockFormat().topMargin(), 10.0);
        QCOMPARE(question.blockFormat().bottomMargin(), 0.0);
        // The bold marker and the question's own 600 weight both act on this text, so a lower
        // bound is checked, not one exact value.
        QVERIFY(question.begin().fragment().charFormat().fontWeight() >= 600);

        // The second argument is left out here, which covers its default: a message that only
        // tells.
        const auto told = rendered(app::_spaced(QStringLiteral("plain **strong** plain")));
        // Walks the block's fragments, which break where the character format changes: "plain ",
        // then "strong", then the rest.
        QTextBlock::iterator part = told->firstBlock().begin();
        QCOMPARE(part.fragment().text(), QStringLiteral("plain "));
        QCOMPARE(part.fragment().charFormat().fontWeight(), int(QFont::Normal));
        ++part;
        QCOMPARE(part.fragment().text(), QStringLiteral("strong"));
        QCOMPARE(part.fragment().charFormat().fontWeight(), int(QFont::Bold));
    }

    // When asking, only agreeing gives true: Escape, the close control and No all give false. When
    // only telling there is nothing to refuse, so each way out gives true.
    void the_box_data()
    {
        QTest::addColumn<bool>("ask");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("ask, Escape") << true << "escape" << false;
        QTest::newRow("ask, close control") << true << "close" << false;
        QTest::newRow("ask, Enter takes Yes") << true << "enter" << true;
        QTest::newRow("ask, No") << true << "no" << false;
        QTest::newRow("tell, OK") << false << "enter" << true;
        QTest::newRow("tell, Escape") << false << "escape" << true;
        QTest::newRow("tell, close control") << false << "close" << true;
    }
    // The callback is registered before app::alert is called, because alert returns only once the
    // box has been answered. It copies what it sees into locals and then answers the box, and the
    // comparisons run after alert has returned.
    void the_box()
    {
        QFETCH(bool, ask);
        QFETCH(QString, how);
        QWidget parent;
        parent.show();
        QString title, text, informative;
        bool logo = false, rich = false, owned = false, bare = false;
        int buttons = 0;
        when_shown<QMessageBox>([&](QMessageBox& box) {
            title = box.windowTitle();
            text = box.text();
            informative = box.informativeText();
            // The size is taken in device-independent pixels, so a 128 pixel image at a ratio of 2
            // still counts as 64.
            logo = !box.iconPixmap().isNull() && box.iconPixmap().deviceIndependentSize() == QSizeF(64, 64);
            rich = box.textFormat() == Qt::RichText;
            owned = box.parentWidget() == &parent;
            buttons = int(box.buttons().size());
            // No stock icon on OK, Yes or No: the program's other buttons carry none either.
            const QList<QAbstractButton*> all = box.buttons();
            bare = std::all_of(all.begin(), all.end(), [](QAbstractButton* button) { return button->icon().isNull(); });
            // These keys and clicks end the dialog, so the box is read before this point. A value
            // of how that matches no branch falls through to closing the window.
            if (how == QLatin1String("escape"))
                QTest::keyClick(&box, Qt::Key_Escape);
            else if (how == QLatin1String("enter"))
                QTest::keyClick(&box, Qt::Key_Return);
            else if (how == QLatin1String("no"))
                QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
            else
                box.windowHandle()->close();
        });
        // Holds angle brackets and a blank line, so the box has to show escaped text in two
        // paragraphs, the second being the question when ask is true.
        const QString message = QStringLiteral("Can't read <file>.\n\nTry another?");
        QTEST(app::alert(&parent, message, ask), "agreed");
        const QString& name = identity::current().APP_NAME;
        // Both the title and the main text are the application name; the message itself goes in
        // the informative text.
        QCOMPARE(title, name);
        QCOMPARE(text, name);
        QCOMPARE(informative, app::_spaced(message, ask));
        QVERIFY(logo);
        QVERIFY(rich);
        QVERIFY(owned);
        // Yes and No when asking, a single OK when telling.
        QCOMPARE(buttons, ask ? 2 : 1);
        QVERIFY(bare);
    }
};

QTEST_MAIN(TestAlert)
#include "test_alert.moc"
