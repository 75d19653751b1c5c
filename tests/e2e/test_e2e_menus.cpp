// The menu bar, the open dialog's keys and the preferences' language change, as a user meets them: real clicks and
// keys on the program's own display, menus read off the screen by their looks.
#include "e2e.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <algorithm>

using e2e::Session;

namespace {

int grey(QRgb pixel)
{
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}

// The menu bar's titles: the first band of bright text from the top of the screen, split where the gap between
// ink is wider than a space. Each title as the rectangle of its ink.
QList<QRect> menu_titles(const QImage& shot)
{
    const int half = shot.width() / 2;
    const auto inked = [&](int y) {
        for (int x = 0; x < half; ++x)
            if (grey(shot.pixel(x, y)) > 200)
                return true;
        return false;
    };
    int top = 0;
    while (top < 80 && !inked(top))
        ++top;
    int bottom = top;
    while (bottom < 80 && inked(bottom + 1))
        ++bottom;
    if (top >= 80)
        return {};
    QList<QRect> titles;
    int start = -1, last = -1;
    for (int x = 0; x <= half; ++x) {
        bool ink = false;
        for (int y = top; y <= bottom && x < half; ++y)
            ink = ink || grey(shot.pixel(x, y)) > 200;
        if (ink) {
            if (start < 0 || x - last > 10) {
                if (start >= 0)
                    titles << QRect(QPoint(start, top), QPoint(last, bottom));
                start = x;
            }
            last = x;
        }
    }
    if (start >= 0)
        titles << QRect(QPoint(start, top), QPoint(last, bottom));
    return titles;
}

// The part of `after` that differs from `before`: an open menu or a new window.
QRect changed(const QImage& before, const QImage& after)
{
    QRect area;
    for (int y = 0; y < after.height(); y += 2)
        for (int x = 0; x < after.width(); x += 2)
            if (before.pixel(x, y) != after.pixel(x, y))
                area |= QRect(x, y, 2, 2);
    return area;
}

// An open menu read from top to bottom: "E" an available item (white text), "F" an unavailable one (faint
// text), "|" a separator (a hairline row without text).
QString menu_rows(const QImage& shot, const QRect& menu)
{
    const QRect inside = menu.adjusted(6, 6, -6, -6);
    QString rows;
    int line_ink = 0;      // the brightest ink of the text line being read, 0 outside one
    int blank = 0;         // rows without text since the last one
    for (int y = inside.top(); y <= inside.bottom() + 3; ++y) {
        int ink = 0, hairline = 0;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int g = grey(shot.pixel(x, y));
            ink = std::max(ink, g);
            hairline += g >= 55 && g <= 80;
        }
        if (y <= inside.bottom() && ink > 110) {
            line_ink = std::max(line_ink, ink);
            blank = 0;
            continue;
        }
        if (line_ink && ++blank > 2) {
            rows += line_ink > 230 ? QLatin1Char('E') : QLatin1Char('F');
            line_ink = 0;
        }
        if (!line_ink && y <= inside.bottom() && hairline > inside.width() * 6 / 10 && !rows.endsWith('|'))
            rows += QLatin1Char('|');
    }
    return rows;
}

// Opens the menu under `title` and reads it once it is fully drawn; closes it again.
struct OpenMenu {
    QRect area;
    QString rows;
};
OpenMenu open_menu(Session& session, const QImage& base, const QRect& title)
{
    session.click(title.center());
    OpenMenu menu;
    QImage previous;
    Session::wait_for([&] {
        const QImage now = session.shot();
        // The title's own highlight changes too; the menu is what changed below the titles.
        const QRect area = changed(base, now) & QRect(0, title.bottom() + 4, now.width(), now.height());
        const bool still = !area.isEmpty() && !previous.isNull() && now == previous;
        previous = now;
        // A busy machine may show the popup's window a moment before its items are painted in it.
        const QString rows = still ? menu_rows(now, area) : QString();
        if (!rows.isEmpty()) {
            menu.area = area;
            menu.rows = rows;
        }
        return !rows.isEmpty();
    }, 8000);
    return menu;
}

void close_menu(Session& session, const QImage& base)
{
    session.key(QStringLiteral("Escape"));
    Session::wait_for([&] { return session.shot() == base; }, 5000);
}

QImage settled_shot(Session& session)
{
    QImage previous, now;
    Session::wait_for([&] {
        now = session.shot();
        const bool same = !previous.isNull() && now == previous;
        previous = now;
        return same;
    });
    return now;
}

QString saved_language(const Session& session)
{
    QFile file(QDir(session.home()).filePath(QStringLiteral(".config/Vellumo/settings.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("language")).toString();
}

}  // namespace

class TestE2eMenus : public QObject {
    Q_OBJECT

private slots:
    // Each menu opens under its title with its items and separators where they belong; an item whose operation
    // waits for something to act on reads faint.
    void every_menu_opens_with_its_items()
    {
        Session session;
        QVERIFY(session.start());
        QVERIFY(!session.wait_window().isEmpty());
        const QImage base = settled_shot(session);
        const QList<QRect> titles = menu_titles(base);
        QCOMPARE(titles.size(), 5);

        const QStringList structure{"iii", "i|ii|i", "ii|ii|i", "iii|iii", "ii"};
        QStringList seen;
        for (int i = 0; i < titles.size(); ++i) {
            const OpenMenu menu = open_menu(session, base, titles[i]);
            QVERIFY2(!menu.area.isEmpty(), qPrintable(QStringLiteral("menu %1 never opened").arg(i)));
            QVERIFY(menu.area.left() <= titles[i].left() + 16);  // it opens under its own title
            seen << menu.rows;
            close_menu(session, base);
        }
        QStringList shapes = seen;
        for (QString& shape : shapes)
            shape.replace(QLatin1Char('E'), QLatin1Char('i')).replace(QLatin1Char('F'), QLatin1Char('i'));
        QCOMPARE(shapes, structure);
        QCOMPARE(seen[1].front(), QLatin1Char('E'));  // Open Video…
        QCOMPARE(seen[1].back(), QLatin1Char('E'));   // Quit
        QCOMPARE(seen[2].at(4), QLatin1Char('F'));    // Reset All Adjustments: nothing adjusted yet
    }

    void ctrl_o_opens_the_dialog_and_escape_closes_it()
    {
        Session session;
        QVERIFY(session.start());
        QVERIFY(!session.wait_window().isEmpty());
        session.key(QStringLiteral("ctrl+o"));
        QVERIFY(!session.wait_window(QStringLiteral("^Open video$")).isEmpty());
        session.key(QStringLiteral("Escape"));
        QVERIFY(Session::wait_for([&] { return session.windows(QStringLiteral("^Open video$")) == 0; }));
        QCOMPARE(session.windows(QStringLiteral("^Vellumo ")), 1);
        QVERIFY(session.running());
    }

    // Preferences → Language → Tiếng Việt → "Reopen now": the program reopens itself, and the new window speaks
    // Vietnamese (its open dialog is titled "Mở video").
    void language_change_reopens_in_vietnamese()
    {
        Session session;
        QVERIFY(session.start());
        QVERIFY(!session.wait_window().isEmpty());
        const QImage base = settled_shot(session);
        const QList<QRect> titles = menu_titles(base);
        QCOMPARE(titles.size(), 5);

        // The program's menu, second item: Preferences…
        const OpenMenu menu = open_menu(session, base, titles[0]);
        QCOMPARE(menu.rows, QStringLiteral("EEE"));
        session.click({menu.area.center().x(), menu.area.top() + menu.area.height() / 2});
        QVERIFY(!session.wait_window(QStringLiteral("^Preferences$")).isEmpty());

        // The sidebar's sections are its white text lines; the third is Language. Its page's drop-down takes the
        // focus next, and Down picks the entry after Automatic: Tiếng Việt.
        const QImage prefs = settled_shot(session);
        const QRect dialog = changed(base, prefs);
        QVERIFY(!dialog.isEmpty());
        QList<int> items;
        const QRect side(dialog.left() + 20, dialog.top() + 40, 150, dialog.height() - 120);
        int run = 0;
        for (int y = side.top(); y <= side.bottom(); ++y) {
            int ink = 0;
            for (int x = side.left(); x <= side.right(); ++x)
                ink = std::max(ink, grey(prefs.pixel(x, y)));
            if (ink > 230)
                ++run;
            else if (run) {
                items << y - run / 2;
                run = 0;
            }
        }
        QVERIFY2(items.size() >= 5, qPrintable(QString::number(items.size())));
        session.click({side.left() + 40, items[2]});
        QVERIFY(Session::wait_for([&] { return session.shot() != prefs; }));
        session.key(QStringLiteral("Tab"));
        session.key(QStringLiteral("Down"));
        QVERIFY(!session.wait_window(QStringLiteral("^Đổi ngôn ngữ$")).isEmpty());
        QCOMPARE(saved_language(session), QStringLiteral("vi"));
        session.key(QStringLiteral("Return"));

        // The old copy ends by itself and a new one opens.
        QVERIFY(Session::wait_for([&] { return !session.running(); }));
        QVERIFY(!session.wait_window().isEmpty());
        session.key(QStringLiteral("ctrl+o"));
        QVERIFY(!session.wait_window(QStringLiteral("^Mở video$")).isEmpty());
        session.key(QStringLiteral("Escape"));
        QVERIFY(Session::wait_for([&] { return session.windows(QStringLiteral("^Mở video$")) == 0; }));
    }
};

QTEST_MAIN(TestE2eMenus)
#include "test_e2e_menus.moc"
