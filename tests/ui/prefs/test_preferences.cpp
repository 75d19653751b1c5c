// The preferences dialog on a real window: its sections, the default preset list, the folder cards, the language
// choice with its reopen question, the updates page and About. Every change must be in the settings file at once.
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "support/clips.h"
#include "support/modal.h"
#include "ui/main_window.h"
#include "ui/window_internals.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using app::MainWindow;

namespace {

// What the settings file holds now.
QJsonObject on_disk()
{
    QFile file(settings::folders().FILE);
    // A file that can't be opened reads as an empty object, so a lookup then yields an empty value
    // and a check for a saved key fails there instead of crashing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file is parsed afresh on each call and not through the settings functions, so a value
    // kept only in memory would not satisfy the checks.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Matches the whole visible text, so callers pass the label in the language the widget was built
// in. The first match wins, and no match gives null, which callers must not click.
QPushButton* button(QWidget* in, const QString& text)
{
    for (QPushButton* candidate : in->findChildren<QPushButton*>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// Lookups start from the page on top, not from the dialog: the preset and language pages both hold
// a QComboBox, and a search by type over the dialog could return one from another page.
QWidget* current_page(QDialog* dialog)
{
    return dialog->findChild<QStackedWidget*>()->currentWidget();
}

// The texts come in child order, which the folder test relies on: the frame grabs card first, the
// GIF card last.
QStringList texts(QWidget* in, const QString& object_name)
{
    QStringList found;
    for (QLabel* label : in->findChildren<QLabel*>(object_name))
        found << label->text();
    return found;
}

// Chooses entry `index` of a drop-down as a user does: the list's activated signal, not a programmatic change.
void choose(QComboBox* list, int index)
{
    // Qt emits activated only for a user's choice, so setting the index is not enough and the
    // signal is sent by hand. The index goes first, so a slot that reads the current entry sees
    // the new one.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

}  // namespace

// One window and one settings file serve all the tests, which Qt Test runs in declaration order.
// Each test therefore writes the settings it depends on before it opens its dialog, and what it
// leaves behind is seen by those after it.
class TestPreferences : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> w;

    std::unique_ptr<QDialog> open(const QString& page)
    {
        // The caller owns the dialog, so it is destroyed when the test ends and before the window
        // is. show() returns at once, unlike exec(), which leaves the test free to drive the
        // widgets.
        std::unique_ptr<QDialog> dialog(inner(*w).make_prefs(page));
        dialog->show();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        // The environment is set before the window is built. The version is the one the About and
        // Updates tests expect, and the English locale is what the automatic language entry must
        // resolve to.
        qputenv("VELLUMO_CHANNEL", "external");
        qputenv("VELLUMO_VERSION", "3.7.18");
        qputenv("LANG", "en_US.UTF-8");
        qputenv("LANGUAGE", "en_US");
        // Widgets are found by their English labels, so the language is fixed before any of them
        // is made.
        i18n::set_lang(QStringLiteral("en"));
        qApp->setStyleSheet(theme::QSS());
        w = std::make_unique<MainWindow>();
    }

    void sections_in_order_with_the_asked_one_checked_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("checked");
        QTest::newRow("folders") << "out" << "Save folder";
        QTest::newRow("about") << "about" << "About";
        QTest::newRow("unknown key: the first") << "nonsense" << "Default preset";
    }
    void sections_in_order_with_the_asked_one_checked()
    {
        QFETCH(QString, page);
        QFETCH(QString, checked);
        const auto dialog = open(page);
        QCOMPARE(dialog->objectName(), QStringLiteral("Prefs"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Preferences"));
        QCOMPARE(dialog->minimumSize(), QSize(760, 470));
        QCOMPARE(texts(dialog.get(), QStringLiteral("PrefGroup")),
                 (QStringList{"EXPORT SETTINGS", "GENERAL SETTINGS"}));
        // Collecting the checked items in a list, rather than testing the expected one, also
        // proves that no second section is checked.
        QStringList items, on;
        for (QPushButton* item : dialog->findChildren<QPushButton*>(QStringLiteral("SideItem"))) {
            items << item->text();
            if (item->isChecked())
                on << item->text();
        }
        QCOMPARE(items, (QStringList{"Default preset", "Save folder", "Language", "Updates", "About"}));
        QCOMPARE(on, QStringList{checked});

        // A click on another section shows its page and checks it alone.
        QPushButton* language = button(dialog.get(), QStringLiteral("Language"));
        QTest::mouseClick(language, Qt::LeftButton);
        QVERIFY(language->isChecked());
        QVERIFY(!button(dialog.get(), checked)->isChecked());
        QVERIFY(current_page(dialog.get())->findChild<QComboBox*>());
        QVERIFY(button(dialog.get(), QStringLiteral("Done")));
    }

    void about_page()
    {
        const auto dialog = open(QStringLiteral("about"));
        QWidget* page = current_page(dialog.get());
        QStringList shown;
        for (QLabel* label : page->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                shown << label->text();
        QVERIFY2(shown.contains(QStringLiteral("Vellumo")), qPrintable(shown.join('|')));
        QVERIFY(shown.contains(QStringLiteral("Current version: 3.7.18")));
        QVERIFY(shown.contains(QStringLiteral("The author accepts no liability for any loss arising from use.")));
    }

    void default_preset_list_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("selected");
        QTest::newRow("a preset") << "hd" << "Medium, 720p · 12,5 fps";
        // A saved key that matches no preset selects Low, the last entry, not the first.
        QTest::newRow("names no preset") << "ultra" << "Low, 480p · 12,5 fps";
    }
    void default_preset_list()
    {
        QFETCH(QString, saved);
        QFETCH(QString, selected);
        settings::set(QStringLiteral("default_preset"), saved);
        const auto dialog = open(QStringLiteral("preset"));
        auto* list = current_page(dialog.get())->findChild<QComboBox*>();
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);
        // The frame rate is written with a decimal comma even in the English interface.
        QCOMPARE(entries, (QStringList{"High, 1080p · 25 fps", "Medium, 720p · 12,5 fps", "Low, 480p · 12,5 fps"}));
        QCOMPARE(list->currentText(), selected);

        choose(list, 0);
        QCOMPARE(on_disk().value(QStringLiteral("default_preset")).toString(), QStringLiteral("fhd"));
        QCOMPARE(w->lbl_toast->text(), QStringLiteral("Default · High"));
        QCOMPARE(w->preset_key, QStringLiteral("fhd"));  // no clip open: the window takes it at once
        // In the first row the setting began as hd, so only the step through fhd makes this a real
        // change. It also shows that the open dialog follows more than one choice.
        choose(list, 1);
        QCOMPARE(w->preset_key, QStringLiteral("hd"));
    }

    // With a clip open the clip keeps the preset it has; the default is only saved.
    void default_preset_with_a_clip_open()
    {
        QTemporaryDir temp;
        // The clip stays loaded in the shared window, so default_preset_list, which needs a window
        // with no clip, has to run before this test.
        w->load(clips::numbered(temp.filePath(QStringLiteral("clip.mp4"))));
        QVERIFY(w->info);
        // sd differs both from the fhd chosen below and from the hd that default_preset_list
        // leaves saved, so the last check can tell the clip's own preset from either default.
        w->_pick_preset(QStringLiteral("sd"));
        const auto dialog = open(QStringLiteral("preset"));
        choose(current_page(dialog.get())->findChild<QComboBox*>(), 0);
        QCOMPARE(on_disk().value(QStringLiteral("default_preset")).toString(), QStringLiteral("fhd"));
        QCOMPARE(w->preset_key, QStringLiteral("sd"));
    }

    void folder_cards()
    {
        const QString home = QDir::homePath();
        const QString chosen = home + QStringLiteral("/Ảnh chụp của tôi");
        QVERIFY(QDir().mkpath(chosen));
        settings::set(QStringLiteral("out_dir"), chosen);
        // An empty GIF folder means that GIFs go to the general folder, which the card's foot says
        // in its suffix.
        settings::set(QStringLiteral("gif_dir"), QString());
        const auto dialog = open(QStringLiteral("out"));
        QWidget* page = current_page(dialog.get());
        QCOMPARE(texts(page, QStringLiteral("PrefCardTitle")), (QStringList{"Frame grabs", "Exported GIFs"}));
        QCOMPARE(texts(page, QStringLiteral("PrefCardFoot")),
                 (QStringList{chosen, chosen + QStringLiteral("  (shared with frame grabs)")}));

        QVERIFY(button(page, QStringLiteral("Show in file manager")));
        // "Use Desktop" forgets the folder: the Desktop where there is one, else the work folder.
        QPushButton* desktop = button(page, QStringLiteral("Use Desktop"));
        QVERIFY(desktop);
        QTest::mouseClick(desktop, Qt::LeftButton);
        QCOMPARE(on_disk().value(QStringLiteral("out_dir")).toString(), QString());
        // The fallback depends on the machine, so it is asked for and then checked against the two
        // folders it may be.
        const QString fallback = settings::out_dir();
        QVERIFY(fallback == settings::folders().DEFAULT_OUT || fallback == settings::folders().HOME_DIR);
        // The same open page is read again: one click must update both feet, since the GIF card
        // still follows the general folder.
        QCOMPARE(texts(page, QStringLiteral("PrefCardFoot")),
                 (QStringList{fallback, fallback + QStringLiteral("  (shared with frame grabs)")}));

        // A saved GIF folder shows as it is; "Use the same one" shares the general folder again.
        settings::set(QStringLiteral("gif_dir"), chosen);
        // A new dialog is built after the write, so its cards start from the saved GIF folder.
        // That path now differs from the general folder and carries no suffix.
        const auto again = open(QStringLiteral("out"));
        QWidget* second = current_page(again.get());
        QCOMPARE(texts(second, QStringLiteral("PrefCardFoot")).last(), chosen);
        QTest::mouseClick(button(second, QStringLiteral("Use the same one")), Qt::LeftButton);
        QCOMPARE(on_disk().value(QStringLiteral("gif_dir")).toString(), QString());
        QCOMPARE(texts(second, QStringLiteral("PrefCardFoot")).last(),
                 fallback + QStringLiteral("  (shared with frame grabs)"));
    }

    void language_list()
    {
        settings::set(QStringLiteral("language"), QStringLiteral("en"));
        const auto dialog = open(QStringLiteral("language"));
        auto* list = current_page(dialog.get())->findChild<QComboBox*>();
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);
        QCOMPARE(entries, (QStringList{"Automatic  ·  English", "Tiếng Việt", "English"}));
        QCOMPARE(list->currentText(), QStringLiteral("English"));

        // An English system and an English interface: the automatic entry changes nothing on screen.
        bool asked = false;
        // Should a question appear, closing it lets the test go on and fail at the check instead
        // of waiting for an answer.
        modal::when_shown([&asked](QWidget* box) {
            asked = true;
            box->close();
        }, 300);
        choose(list, 0);
        // The wait keeps the event loop running past the 300 given to the watcher, so a question
        // that came late would still set the flag.
        QTest::qWait(350);
        QVERIFY(!asked);
        QCOMPARE(on_disk().value(QStringLiteral("language")).toString(), QStringLiteral("auto"));
    }

    // The question is put in the language just chosen; "Later" keeps the choice for the next start.
    void choosing_vietnamese_asks_in_vietnamese()
    {
        const auto dialog = open(QStringLiteral("language"));
        auto* list = current_page(dialog.get())->findChild<QComboBox*>();
        QString title, text;
        QStringList buttons;
        // The watcher is set up before the choice, because the question is answered while choose()
        // is still running; the captured texts are compared right after it returns.
        modal::when_shown([&](QWidget* shown) {
            auto* box = qobject_cast<QMessageBox*>(shown);
            title = box->windowTitle();
            text = box->informativeText();
            for (QAbstractButton* one : box->buttons())
                buttons << one->text();
            button(box, QStringLiteral("Để sau"))->click();
        });
        // The entry is found by its language code, so its place in the list doesn't matter.
        choose(list, list->findData(QStringLiteral("vi")));
        QCOMPARE(title, i18n::t_in(QStringLiteral("vi"), QStringLiteral("lang.restart_t")));
        QVERIFY2(text.contains(QStringLiteral("Tiếng Việt")), qPrintable(text));
        // Sorting makes the check independent of the order in which the box lists its buttons. It
        // goes by character code, so "M" (U+004D) comes before "Đ" (U+0110).
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Mở lại ngay", "Để sau"}));
        QCOMPARE(on_disk().value(QStringLiteral("language")).toString(), QStringLiteral("vi"));
        settings::set(QStringLiteral("language"), QStringLiteral("auto"));
    }

    void updates_page()
    {
        // Starting from true makes the click below a real change to false.
        settings::set(QStringLiteral("auto_update_check"), true);
        const auto dialog = open(QStringLiteral("update"));
        QWidget* page = current_page(dialog.get());
        QVERIFY(texts(page, QStringLiteral("PrefCardDesc")).contains(QStringLiteral("You’re on version 3.7.18.")));
        QVERIFY(button(page, QStringLiteral("Check now")));
        // A run from source cannot install itself, and says how to update.
        QCOMPARE(w->_update_label.data(), page->findChild<QLabel*>(QStringLiteral("PrefCardFoot")));
        QCOMPARE(w->_update_label->text(), QStringLiteral("Running from a source build, so updates are by hand."));
        auto* automatic = page->findChild<QCheckBox*>();
        QCOMPARE(automatic->text(), QStringLiteral("Check when the app opens"));
        QVERIFY(automatic->isChecked());
        automatic->click();
        // The default of true matters: a missing key would read as true and fail, so false must
        // really have been written.
        QCOMPARE(on_disk().value(QStringLiteral("auto_update_check")).toBool(true), false);
    }

    void cleanupTestCase() { w.reset(); }
};

// QTEST_MAIN creates the QApplication that widgets need before it runs the tests. The moc file is
// included after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestPreferences)
#include "test_preferences.moc"
