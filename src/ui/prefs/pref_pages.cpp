// The preferences pages: default preset, save folders, language, updates and About. Each control writes its
// setting the moment it changes.
#include "pref_pages.h"

#include "core/export/encoder.h"
#include "core/base/error.h"
#include "core/base/identity.h"
#include "core/base/numbers.h"
#include "platform/settings.h"
#include "platform/updater.h"
#include "presentation/i18n.h"
#include "presentation/icons.h"
#include "presentation/theme.h"
#include "ui/alert.h"
#include "ui/desktop.h"
#include "ui/formats.h"
#include "ui/main_window.h"
#include "ui/output/ahead_build.h"
#include "ui/prefs/update_hint.h"
#include "ui/widgets/hop_chon.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>

namespace app {

namespace {

const QString OUT_DIR = QStringLiteral("out_dir");
// Written by the GIF folder card and read back by shown_gif_dir, so both must go through this one
// key.
const QString GIF_DIR = QStringLiteral("gif_dir");

// The label has no parent here; the layout it is added to places it in the page, which then owns
// it. Wrapping keeps a long path or hint from widening the dialog.
QLabel* foot_label()
{
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("PrefCardFoot"));
    label->setWordWrap(true);
    return label;
}

// Takes a translation key, not finished text.
QPushButton* ghost(const QString& key)
{
    auto* button = new QPushButton(i18n::t(key));
    button->setObjectName(QStringLiteral("Ghost"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// `style` is a run of further CSS declarations placed after the colour. Both markers are filled in
// one call, so a percent sign inside `style` is not taken for a marker.
QLabel* styled(const QString& text, const QString& style)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: %1; %2").arg(theme::TEXT, style));
    return label;
}

void reveal(MainWindow* window, const QString& folder)
{
    // This runs inside a click handler, and an exception must not travel up through Qt's event
    // loop, so a folder that cannot be opened ends in a message here.
    try {
        open_folder(folder);
    } catch (const vellumo::Error& error) {
        alert(window, error.message());
    }
}

// Building the marked cut's GIF before Copy is pressed.
QFrame* ahead_card(MainWindow* window)
{
    auto [card, body] = MainWindow::_pref_card(i18n::t(QStringLiteral("card.ahead")),
                                               i18n::t(QStringLiteral("card.ahead_d")));
    auto* ahead = new QCheckBox(i18n::t(QStringLiteral("prefs.ahead")));
    // Set before the connection below, so that showing the saved state does not fire toggled and
    // write the setting back.
    ahead->setChecked(settings::prepare_ahead());
    QObject::connect(ahead, &QCheckBox::toggled, window, [window](bool on) {
        // The new value is saved before look() is called, so whatever runs from there on already
        // finds it in the settings.
        settings::set(QStringLiteral("prepare_ahead"), on);
        window->findChild<AheadBuild*>()->look();
    });
    body->addWidget(ahead);
    return card;
}

QWidget* preset_page(MainWindow* window)
{
    auto [page, layout] = MainWindow::_prefs_page();
    auto [card, body] = MainWindow::_pref_card(i18n::t(QStringLiteral("prefs.defaults")),
                                               i18n::t(QStringLiteral("card.preset_d")));
    auto* list = new widgets::HopChon(nullptr, false);
    // Each entry carries its preset's key as data. The key is what gets saved, so the order of the
    // presets can change without altering anyone's default.
    for (const encoder::Preset& preset : encoder::PRESETS)
        list->addItem(_preset_entry(i18n::t(QString::fromLatin1(preset.title_key)), preset.height, preset.fps),
                      QString::fromLatin1(preset.key));
    // A key that matches no preset gives -1 from findData, which leaves the list with nothing
    // selected.
    list->setCurrentIndex(list->findData(window->_preset_default()));
    // activated fires for a choice made by the user and not for setCurrentIndex, so opening the
    // page saves nothing. It also fires when the current entry is picked again, which saves the
    // same key once more and repeats the toast.
    QObject::connect(list, &QComboBox::activated, window,
                     [window, list](int index) { window->_set_default_preset(list->itemData(index).toString()); });
    body->addWidget(list);
    layout->addWidget(card);
    layout->addWidget(ahead_card(window));
    layout->addStretch();
    return page;
}

// A folder card: its path label and the choose, reset and reveal buttons.
struct FolderCard {
    // Translation keys, like pick_title and reset; folder_card looks them up, so callers pass no
    // finished text.
    QString title, description;
    QString pick_title;               // the folder dialog's title key
    QString reset;                    // the reset button's key
    QString setting;                  // the key the choice is saved under
    std::function<QString()> folder;  // where the dialog starts and what reveal opens
    std::function<QString()> shown;   // the label's text
};

// The path labels of a page, refreshed together: the GIF card names the general folder while it shares it.
using Refreshers = std::shared_ptr<QList<std::function<void()>>>;

// Builds one card and wires its buttons. `refreshers` is shared by the cards of a page: each card
// adds the function that rewrites its own label, and a change in one card runs the whole list.
QFrame* folder_card(MainWindow* window, const FolderCard& spec, const Refreshers& refreshers)
{
    auto [card, body] = MainWindow::_pref_card(i18n::t(spec.title), i18n::t(spec.description));
    QLabel* path = foot_label();
    body->addWidget(path);
    // Holds a plain pointer to the label, so the list must not be run after the page is gone. It
    // is run from the buttons of the same page, whose connections end with them.
    refreshers->append([path, shown = spec.shown] { path->setText(shown()); });
    // Runs the function just added, which gives the label its first text.
    refreshers->last()();
    // Copies the shared pointer, not the list, so a card added later is refreshed too: the general
    // folder's buttons, wired first, still update the GIF label appended after them.
    const auto refresh_all = [refreshers] {
        for (const auto& refresh : *refreshers)
            refresh();
    };

    QPushButton* pick = ghost(QStringLiteral("refs.pick"));
    QPushButton* reset = ghost(spec.reset);
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    QPushButton* show = ghost(QStringLiteral("refs.reveal"));
#else
    QPushButton* show = ghost(QStringLiteral("refs.reveal_files"));
#endif
    auto* row = new QHBoxLayout;
    row->setSpacing(theme::SPACE[1]);
    row->addWidget(pick);
    row->addWidget(reset);
    row->addWidget(show);
    row->addStretch();
    body->addLayout(row);
    // `spec` is captured by value because the caller passes a temporary that is gone long before a
    // click. Using the button's own window as parent keeps the dialog above the preferences, not
    // behind them.
    QObject::connect(pick, &QPushButton::clicked, card, [pick, spec, refresh_all] {
        const QString chosen =
            QFileDialog::getExistingDirectory(pick->window(), i18n::t(spec.pick_title), spec.folder());
        // A cancelled dialog returns an empty string. It must not reach the settings, since an
        // empty value is what the reset button stores, and cancelling would then drop the saved
        // folder.
        if (chosen.isEmpty())
            return;
        settings::set(spec.setting, chosen);
        refresh_all();
    });
    QObject::connect(reset, &QPushButton::clicked, card, [spec, refresh_all] {
        // Empty means no folder of its own: for the GIF card, shown_gif_dir then goes back to
        // naming the general folder.
        settings::set(spec.setting, QString());
        refresh_all();
    });
    // The folder is asked for at the click, so a choice made since the page was built is the one
    // opened.
    QObject::connect(show, &QPushButton::clicked, card, [window, spec] { reveal(window, spec.folder()); });
    return card;
}

QString shown_gif_dir()
{
    // Reads the raw setting instead of settings::gif_dir, because the label has to tell a folder
    // chosen for GIFs from the shared one. With "/a/gifs" saved it shows just that path; with
    // nothing saved it shows the shared-folder sentence around the general path.
    const QString saved = settings::get(GIF_DIR).toString();
    if (!saved.isEmpty())
        return saved;
    return i18n::t(QStringLiteral("dyn.shared_dir"), {{QStringLiteral("path"), settings::out_dir()}});
}

QWidget* folder_page(MainWindow* window)
{
    auto [page, layout] = MainWindow::_prefs_page();
    const auto refreshers = std::make_shared<QList<std::function<void()>>>();
    // The values follow the field order of FolderCard. Here the folder opened and the text shown
    // come from the same function.
    layout->addWidget(folder_card(window,
                                  {QStringLiteral("card.grab_dir"), QStringLiteral("card.grab_dir_d"),
                                   QStringLiteral("dlg.pick_out"), QStringLiteral("prefs.to_desktop"), OUT_DIR,
                                   &settings::out_dir, &settings::out_dir},
                                  refreshers));
    // This card opens settings::gif_dir but shows shown_gif_dir, whose text may be a sentence and
    // so cannot serve as a path.
    layout->addWidget(folder_card(window,
                                  {QStringLiteral("card.gif_dir"), QStringLiteral("card.gif_dir_d"),
                                   QStringLiteral("dlg.pick_gif"), QStringLiteral("prefs.share"), GIF_DIR,
                                   &settings::gif_dir, &shown_gif_dir},
                                  refreshers));
    layout->addStretch();
    return page;
}

QWidget* language_page(MainWindow* window)
{
    auto [page, layout] = MainWindow::_prefs_page();
    auto [card, body] = MainWindow::_pref_card(i18n::t(QStringLiteral("prefs.language")),
                                               i18n::t(QStringLiteral("prefs.lang_note")));
    auto* list = new widgets::HopChon(nullptr, false);
    list->setFixedHeight(28);
    list->setCursor(Qt::PointingHandCursor);
    // The name of the system's language is shown beside the automatic entry, so the user sees what
    // it currently leads to.
    const QString system = i18n::LANGS_BY_CODE().value(i18n::_system_lang());
    // "auto" is saved like a language code; _pick_language takes a code it does not find in the
    // language table to mean the system language. This entry must stay first, as the fallback
    // below selects index 0.
    list->addItem(i18n::t(QStringLiteral("prefs.lang_auto")) + QStringLiteral("  ·  ") + system,
                  QStringLiteral("auto"));
    for (const i18n::Language& language : i18n::LANGS)
        list->addItem(QString::fromUtf8(language.name), QString::fromLatin1(language.code));
    const QString saved = settings::get(QStringLiteral("language")).toString();
    // Nothing saved counts as "auto". A saved code that is no longer in the list gives -1, which
    // max turns into 0, the automatic entry.
    list->setCurrentIndex(std::max(0, list->findData(saved.isEmpty() ? QStringLiteral("auto") : saved)));
    QObject::connect(list, &QComboBox::activated, window,
                     [window, list](int index) { window->_pick_language(list->itemData(index).toString()); });
    body->addWidget(list);
    layout->addWidget(card);
    layout->addStretch();
    return page;
}

QWidget* update_page(MainWindow* window)
{
    auto [page, layout] = MainWindow::_prefs_page();
    auto [card, body] = MainWindow::_pref_card(
        i18n::t(QStringLiteral("prefs.update")),
        i18n::t(QStringLiteral("dyn.version_now"), {{QStringLiteral("ver"), identity::current().APP_VERSION}}));
    auto* check = new QPushButton(i18n::t(QStringLiteral("prefs.check_now")));
    check->setObjectName(QStringLiteral("Primary"));
    check->setCursor(Qt::PointingHandCursor);
    // true marks the check as asked for by the user, so a failure or an up-to-date answer is also
    // reported outside the label.
    QObject::connect(check, &QPushButton::clicked, window, [window] { window->check_update(true); });
    auto* row = new QHBoxLayout;
    row->addWidget(check);
    row->addStretch();
    body->addLayout(row);

    QLabel* state = foot_label();
    // A copy that cannot update itself shows what to do instead from the start; the result of a
    // check later replaces this text.
    if (!updater::enabled())
        state->setText(manual_update_hint());
    window->_update_label = state;  // check results land here while the page exists
    body->addWidget(state);

    auto* automatic = new QCheckBox(i18n::t(QStringLiteral("prefs.auto_check")));
    // On when never saved. _arm_update_check reads the same key with the same default, and the two
    // must agree or the box would show the wrong state.
    automatic->setChecked(settings::get(QStringLiteral("auto_update_check"), true).toBool());
    // Only the setting changes here. A check already armed by _arm_update_check still runs, since
    // its timer does not read the setting again.
    QObject::connect(automatic, &QCheckBox::toggled, automatic,
                     [](bool on) { settings::set(QStringLiteral("auto_update_check"), on); });
    body->addWidget(automatic);
    layout->addWidget(card);
    layout->addStretch();
    return page;
}

QWidget* about_page()
{
    auto [page, layout] = MainWindow::_prefs_page();
    auto* logo = new QLabel;
    logo->setFixedSize(56, 56);
    logo->setPixmap(icons::app_logo(56));
    auto* top = new QHBoxLayout;
    top->setSpacing(theme::PAD);
    top->addWidget(logo);
    top->addWidget(styled(identity::current().APP_NAME,
                          QStringLiteral("font-size: 26px; font-weight: 700; letter-spacing: -0.5px;")));
    top->addStretch();
    layout->addLayout(top);
    layout->addWidget(styled(i18n::t(QStringLiteral("dyn.version_line"),
                                     {{QStringLiteral("ver"), identity::current().APP_VERSION}}),
                             QStringLiteral("font-size: 13px;")));
    // Translation keys of the closing paragraphs, shown in this order.
    for (const char* key : {"about.free", "about.warranty"}) {
        QLabel* paragraph = styled(i18n::t(QString::fromLatin1(key)), QStringLiteral("font-size: 13px;"));
        paragraph->setWordWrap(true);
        layout->addWidget(paragraph);
    }
    layout->addStretch();
    return page;
}

}  // namespace

QString _preset_entry(const QString& title, int height, double fps)
{
    // vn is applied to the finished text, title included, not to the frame rate alone.
    return vn(QStringLiteral("%1, %2p · %3 fps").arg(title).arg(height).arg(numbers::general(fps)));
}

// Each call builds a new page from the settings as they are at that moment.
QWidget* _prefs_section(MainWindow* window, const QString& key)
{
    if (key == QLatin1String("preset"))
        return preset_page(window);
    if (key == QLatin1String("out"))
        return folder_page(window);
    if (key == QLatin1String("language"))
        return language_page(window);
    if (key == QLatin1String("update"))
        return update_page(window);
    // "about" is not compared: it and any unknown key end here, so a mistyped section key shows
    // this page instead of failing.
    return about_page();
}

}  // namespace app
