// The English interface speaks English everywhere a user reads: every text and tool tip of the main window, its
// menus, the Preferences pages and the dialogs the window opens, from a fresh home.
#include "presentation/i18n.h"
#include "support/clips.h"
#include "support/modal.h"
#include "ui/cut/window_fixture.h"
#include "ui/main_window.h"
#include "ui/window_internals.h"
#include "ui/widgets/timeline.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <algorithm>
#include <functional>
#include <memory>

// Fails the test on the first text that is not English, naming it and where it was found.
#define VERIFY_ENGLISH(texts, where)                      \
    do {                                                  \
        const QString found_foreign = foreign(texts, where); \
        QVERIFY2(found_foreign.isEmpty(), qPrintable(found_foreign)); \
    } while (false)

using app::MainWindow;
using modal::when_shown;

namespace {

// The names of the languages on offer are written in their own language.
const QStringList NATIVE_NAMES{QStringLiteral("Tiếng Việt")};

QString plain(const QString& text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Every text a widget tree shows or tells: labels, buttons, fields, list entries, tool tips, titles, and the
// entries of its actions and their menus.
void collect(QWidget* root, QStringList& found)
{
    const auto add = [&found](const QString& text) {
        if (!text.trimmed().isEmpty())
            found << plain(text);
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : std::as_const(widgets)) {
        add(widget->toolTip());
        add(widget->accessibleName());
        add(widget->statusTip());
        if (widget->isWindow())
            add(widget->windowTitle());
        if (auto* label = qobject_cast<QLabel*>(widget))
            add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            add(button->text());
        if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            add(field->text());
            add(field->placeholderText());
        }
        if (auto* list = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < list->count(); ++i)
                add(list->itemText(i));
        for (QAction* action : widget->actions()) {
            add(action->text());
            add(action->toolTip());
            if (action->menu())
                collect(action->menu(), found);
        }
    }
}

// The Vietnamese texts of the table that are not also English ones.
QStringList vietnamese_only()
{
    QStringList english;
    for (const i18n::Row& row : i18n::T())
        english << row.value(QStringLiteral("en"));
    QStringList only;
    for (const i18n::Row& row : i18n::T())
        if (const QString vi = row.value(QStringLiteral("vi")); !english.contains(vi))
            only << vi;
    return only;
}

// A letter outside ASCII: English texts have none (typographic quotes, dashes and × are not letters), Vietnamese
// ones nearly always do.
bool vietnamese_letters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() && c.unicode() > 0x7f; });
}

// Key hints in the Mac's symbols; outside macOS they read Ctrl, Alt and Shift.
bool mac_keys(const QString& text)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(text);
    return false;
#else
    return std::any_of(text.begin(), text.end(), [](QChar c) { return QStringLiteral("⌘⇧⌥⌃").contains(c); });
#endif
}

}  // namespace

class TestEnglishTexts : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString clip;
    QStringList vi_only;
    std::unique_ptr<MainWindow> w;

    // The first text that is not English, with where it was found; empty when all are.
    QString foreign(const QStringList& texts, const char* where) const
    {
        if (texts.isEmpty())
            return QStringLiteral("%1: no text found").arg(QLatin1String(where));
        for (QString text : texts) {
            for (const QString& name : NATIVE_NAMES)
                text.remove(name);
            const auto vi = std::find_if(vi_only.begin(), vi_only.end(),
                                         [&text](const QString& only) { return only.size() >= 4 && text.contains(only); });
            if (vietnamese_letters(text) || vi != vi_only.end() || mac_keys(text))
                return QStringLiteral("%1: %2").arg(QLatin1String(where), text);
        }
        return {};
    }

    // The texts of the first modal dialog of type T that `open` brings up; the dialog is then closed.
    template <typename T>
    QStringList dialog_texts(const std::function<void()>& open)
    {
        QStringList found;
        when_shown<T>([&found](T& dialog) {
            collect(&dialog, found);
            if constexpr (std::is_same_v<T, QFileDialog>)
                found << dialog.nameFilters();
            dialog.reject();
        });
        open();
        return found;
    }

private slots:
    void initTestCase()
    {
        fixture::init_run();  // English
        vi_only = vietnamese_only();
        QVERIFY(vi_only.size() > 100);
        // The check knows what it looks for: texts this English interface once showed.
        for (const char* seen : {"Phóng to  (+)", "Tất cả file (*)", "Lưu GIF", "NGƯỢC", "or ⌘O to open a file",
                                 "Đang chạy từ mã nguồn nên phải cập nhật bằng tay.", "Thu nhỏ"})
            QVERIFY2(!foreign({QString::fromUtf8(seen)}, "sample").isEmpty(), seen);
        clip = dir.filePath(QStringLiteral("clip.mp4"));
        clips::Spec spec;
        spec.frames = 20;
        clips::numbered(clip, spec);
    }

    void init()
    {
        w = fixture::window();
        QVERIFY(w);
    }

    void cleanup() { w.reset(); }

    void the_window_and_its_menus()
    {
        QStringList empty;
        collect(w.get(), empty);
        VERIFY_ENGLISH(empty, "empty window");

        w->load(clip);
        w->_set_reverse(true);
        w->_set_speed(1.5);
        w->_toggle_board(true);
        QStringList open;
        collect(w.get(), open);
        collect(w->timeline->_speed_menu(), open);
        open << w->timeline->_badge_text();
        VERIFY_ENGLISH(open, "window with a clip");
    }

    void the_preferences_pages()
    {
        std::unique_ptr<QDialog> prefs(inner(*w).make_prefs(QStringLiteral("out")));
        prefs->show();
        QStringList pages;
        collect(prefs.get(), pages);
        VERIFY_ENGLISH(pages, "preferences");
        // The folder cards' pickers.
        for (QPushButton* button : prefs->findChildren<QPushButton*>()) {
            if (button->text() != i18n::t(QStringLiteral("refs.pick")))
                continue;
            VERIFY_ENGLISH(dialog_texts<QFileDialog>([button] { button->click(); }), "folder picker");
        }
    }

    void the_dialogs()
    {
        VERIFY_ENGLISH(dialog_texts<QFileDialog>([this] { w->open_dialog(); }), "open dialog");
        w->load(clip);
        VERIFY_ENGLISH(dialog_texts<QFileDialog>([this] { w->export_gif(); }), "export dialog");
        VERIFY_ENGLISH(dialog_texts<QFileDialog>([this] { w->capture_frame(); }), "frame grab dialog");
        const QString bad = dir.filePath(QStringLiteral("notes.mp4"));
        clips::text_file(bad, "not a video\n");
        VERIFY_ENGLISH(dialog_texts<QMessageBox>([&] { w->load(bad); }), "unreadable file alert");
    }
};

QTEST_MAIN(TestEnglishTexts)
#include "test_english_texts.moc"
