// Release notes for the update dialog: one language of a bilingual note, and bullet points.
#include "ui/release_notes.h"

#include <QTest>

// Checks the two text steps for release notes: picking one half of a bilingual note, and turning
// list marks into bullets. Each note is picked in both languages, and a note with no second piece
// gives the same text for both. Both steps also trim outer blank space and turn Windows line ends
// into plain line feeds.
class TestReleaseNotes : public QObject {
    Q_OBJECT

private slots:
    void pick_lang_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("vietnamese");
        QTest::addColumn<QString>("english");
        QTest::newRow("two halves") << "Sửa lỗi\n---\nFixes" << "Sửa lỗi" << "Fixes";
        // A separator may be longer than three hyphens and have spaces around it; the blank lines
        // beside it go too.
        QTest::newRow("spaced separator, longer")
            << "\n  Bản mới\n\n  -----  \n\nNew build\n" << "Bản mới" << "New build";
        QTest::newRow("Windows line ends") << "Một\r\n---\r\nOne\r\n" << "Một" << "One";
        QTest::newRow("no separator") << "  Only one text  \n" << "Only one text" << "Only one text";
        QTest::newRow("two hyphens are text") << "a\n--\nb" << "a\n--\nb" << "a\n--\nb";
        QTest::newRow("hyphens inside a line") << "a --- b" << "a --- b" << "a --- b";
        // The first piece is the Vietnamese one and the second the English; a third is dropped.
        QTest::newRow("three pieces") << "Một\n---\nOne\n---\nEin" << "Một" << "One";
        // One piece only: the note is shown as it came.
        QTest::newRow("an empty half") << "---\nOnly English\n" << "---\nOnly English" << "---\nOnly English";
    }
    void pick_lang()
    {
        QFETCH(QString, notes);
        QTEST(app::_pick_lang(notes, false), "vietnamese");
        QTEST(app::_pick_lang(notes, true), "english");
    }

    void bulleted_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("tidied");
        // The bold line starts with a star but has no space after it, so it is not taken for a
        // point.
        QTest::newRow("heading, points and bold")
            << "What's new\n\n- Faster export\n* Board keeps GIFs\n**Thanks to all testers**"
            << "What's new\n\n•  Faster export\n•  Board keeps GIFs\n**Thanks to all testers**";
        QTest::newRow("other marks") << "– en dash\n— em dash\n• dot" << "•  en dash\n•  em dash\n•  dot";
        // A mark with nothing after it still counts as a point, and the two spaces behind the
        // bullet stay.
        QTest::newRow("a lone mark") << "-" << "•  ";
        QTest::newRow("marks without a space stay") << "-5 % size\n*nix" << "-5 % size\n*nix";
        // Lines holding only spaces or tabs count as blank, and a run of blank lines shrinks to
        // one.
        QTest::newRow("blank runs, leading and trailing")
            << "\n\n  \nFirst  \n\n\n\t\nSecond\n\n" << "First\n\nSecond";
        QTest::newRow("indented point") << "   -   spaced out   " << "•  spaced out";
        QTest::newRow("Windows line ends") << "Intro\r\n\r\n- point\r\n" << "Intro\n\n•  point";
        QTest::newRow("nothing") << "" << "";
    }
    void bulleted()
    {
        QFETCH(QString, notes);
        QTEST(app::_bulleted(notes), "tidied");
    }
};

QTEST_APPLESS_MAIN(TestReleaseNotes)
#include "test_release_notes.moc"
