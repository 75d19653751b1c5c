// The preferences dialog: a sidebar of sections beside the selected section's page, a heading and a Done button.
// It is built anew at each opening; every change is saved at once, so Done only closes it.
#include "ui/main_window.h"

#include "presentation/i18n.h"
#include "presentation/icons.h"
#include "presentation/theme.h"
#include "ui/constants.h"
#include "ui/prefs/pref_pages.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <memory>

namespace app {

namespace {

// Puts together the preferences dialog from one table of sections, which yields the sidebar's
// captions and buttons and, through _prefs_section, the pages. show_prefs runs the dialog modally
// and deletes it afterwards, while _make_prefs only builds it. A section has the same position in
// the table, in the button group and in the page stack, and the selection at opening relies on
// that. _pref_card and _prefs_page give the page builders their common frames and margins.
constexpr int SIDE_W = 210;
constexpr int ICON = 16;

struct Section {
    const char* group;  // the translation key of the group caption it opens, or none
    const char* key;
    const char* label;
    const char* icon;
};

// The order here is the order on screen. A section with a group key starts a new group, and those
// with a null group belong to the caption above them.
constexpr Section SECTIONS[] = {
    {"prefs.g_export", "preset", "prefs.defaults", "sliders"},
    {nullptr, "out", "prefs.folder", "folder"},
    {"prefs.g_general", "language", "prefs.language", "globe"},
    {nullptr, "update", "prefs.update", "file_update"},
    {nullptr, "about", "menu.about", "info"},
};

// The section icon in one colour, drawn a fraction of a pixel lower so that it sits on the text's line.
QPixmap shifted(const QString& kind, const QString& color)
{
    const QPixmap drawn = icons::pixmap(kind, color, ICON);
    QPixmap canvas(drawn.size());
    // The ratio must be set before painting: it makes the offset count in logical pixels, and a
    // 32-pixel drawing at ratio 2 still covers 16 by 16 units.
    canvas.setDevicePixelRatio(drawn.devicePixelRatio());
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QPointF(0, SIDE_ICON_DY), drawn);
    return canvas;
}

QIcon section_icon(const QString& kind)
{
    QIcon icon;
    icon.addPixmap(shifted(kind, theme::TEXT_DIM), QIcon::Normal, QIcon::Off);
    // The On state is used while the sidebar button is checked, so the selected section gets the
    // white icon.
    icon.addPixmap(shifted(kind, QStringLiteral("#ffffff")), QIcon::Normal, QIcon::On);
    return icon;
}

QWidget* heading()
{
    auto* title = new QLabel(i18n::t(QStringLiteral("prefs.title")));
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 17px; font-weight: 600; letter-spacing: 0.3px;")
                             .arg(theme::TEXT));
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("Bare"));
    auto* row = new QHBoxLayout(holder);
    // The left margin is the same as in group_caption, which lines the heading up with the
    // captions.
    row->setContentsMargins(SIDE_TEXT_X, theme::PAD, theme::PAD, theme::GAP);
    row->addWidget(title);
    return holder;
}

QWidget* group_caption(const QString& key)
{
    auto* caption = new QLabel(i18n::t(key).toUpper());
    caption->setObjectName(QStringLiteral("PrefGroup"));
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("PrefGroupRow"));
    holder->setFixedHeight(SIDE_GROUP_H);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(SIDE_TEXT_X, 0, 0, 0);
    row->addWidget(caption);
    return holder;
}

}  // namespace

void MainWindow::show_prefs(const QString& page)
{
    // The dialog also has the window as its parent, but that would keep it until the window goes.
    // The pointer deletes it as soon as exec returns, so repeated openings don't pile up.
    const std::unique_ptr<QDialog> dialog(_make_prefs(page));
    dialog->exec();
}

// Builds the dialog with the given section selected; an empty or unknown key selects the first
// one. The caller owns the result and has to show it.
QDialog* MainWindow::_make_prefs(const QString& page)
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("Prefs"));
    dialog->setWindowTitle(QStringLiteral("Preferences"));  // the same in every language
    dialog->setMinimumSize(760, 470);
    dialog->resize(920, 560);

    auto* side = new QFrame;
    side->setObjectName(QStringLiteral("PrefSide"));
    side->setFixedWidth(SIDE_W);
    auto* list = new QVBoxLayout(side);
    list->setContentsMargins(0, SIDE_EDGE, 0, SIDE_EDGE);
    list->setSpacing(0);
    auto* pages = new QStackedWidget;
    auto* items = new QButtonGroup(dialog);  // exclusive: one section checked at a time

    int shown = 0;
    // Item gaps go only between neighbours in one group. "preset" follows a caption and gets none,
    // "out" follows an item and gets one, and "language" opens a group, which clears the flag
    // again.
    bool after_item = false;
    for (const Section& section : SECTIONS) {
        if (section.group) {
            // The first caption gets no space above it, as the list is still empty.
            if (list->count() > 0)
                list->addSpacing(SIDE_GROUP_TOP);
            list->addWidget(group_caption(QString::fromLatin1(section.group)));
            list->addSpacing(SIDE_GROUP_GAP);
            after_item = false;
        }
        if (after_item)
            list->addSpacing(SIDE_ITEM_GAP);
        auto* item = new QPushButton(section_icon(QString::fromLatin1(section.icon)),
                                     i18n::t(QString::fromLatin1(section.label)));
        item->setObjectName(QStringLiteral("SideItem"));
        item->setCheckable(true);
        item->setCursor(Qt::PointingHandCursor);
        item->setIconSize(QSize(ICON, ICON));
        item->setProperty("section", QString::fromLatin1(section.key));
        items->addButton(item);
        list->addWidget(item);
        after_item = true;

        // All pages are built at once, so switching sections only changes the visible one and
        // keeps what the others show. The index grows by one per section, from 0.
        const int index = pages->addWidget(_prefs_section(this, QString::fromLatin1(section.key)));
        connect(item, &QPushButton::clicked, pages, [pages, index] { pages->setCurrentIndex(index); });
        if (page == QLatin1String(section.key))
            shown = index;
    }
    list->addStretch();
    // The clicked signal isn't sent when a button is checked in code, so the page and the button
    // have to be set separately. One index serves both because each section adds exactly one of
    // each.
    pages->setCurrentIndex(shown);
    items->buttons().at(shown)->setChecked(true);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(side);
    // Only the pages stretch; the sidebar has a fixed width.
    body->addWidget(pages, 1);

    auto* done = new QPushButton(i18n::t(QStringLiteral("prefs.done")));
    done->setObjectName(QStringLiteral("Primary"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(theme::SPACE[4], theme::SPACE[1], theme::SPACE[4], 28);
    foot->addStretch();
    foot->addWidget(done);

    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(heading());
    column->addLayout(body, 1);
    column->addLayout(foot);
    return dialog;
}

// Returns the card together with its layout so that the caller can add controls below the title
// and description. The card has no parent until the caller puts it into a page.
std::pair<QFrame*, QVBoxLayout*> MainWindow::_pref_card(const QString& title, const QString& description)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("PrefCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(theme::GAP);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("PrefCardTitle"));
    layout->addWidget(heading);
    // Without a description no label is made, which would otherwise leave an empty gap.
    if (!description.isEmpty()) {
        auto* text = new QLabel(description);
        text->setObjectName(QStringLiteral("PrefCardDesc"));
        text->setWordWrap(true);
        layout->addWidget(text);
    }
    return {card, layout};
}

// Returns the empty page and its layout. The builders end with a stretch, which keeps their cards
// at the top when the dialog is taller than the content.
std::pair<QWidget*, QVBoxLayout*> MainWindow::_prefs_page()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(theme::SPACE[4], theme::PAD, theme::SPACE[4], theme::PAD);
    layout->setSpacing(theme::GAP);
    return {page, layout};
}

}  // namespace app
