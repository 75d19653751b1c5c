// The check-mark image and the style sheet: it parses for every object name it styles, and a few rules that are
// easy to get wrong look as they should on real widgets.
#include "presentation/theme.h"
#include "support/pixels.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using pixels::close_to;
using pixels::over;

// Global because a Qt message handler is a plain function and cannot carry state of its own.
QStringList style_warnings;

// Keeps warnings and worse that mention a style or a property, in upper or lower case. While it is
// installed, other messages are dropped instead of printed.
void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg &&
        (message.contains(QLatin1String("style"), Qt::CaseInsensitive) ||
         message.contains(QLatin1String("property"), Qt::CaseInsensitive)))
        style_warnings << message;
}

// A widget of the class that the sheet's selector names, or a frame.
QWidget* widget_for(const QString& type)
{
    if (type == QLatin1String("QLabel"))
        return new QLabel(QStringLiteral("Label"));
    if (type == QLatin1String("QPushButton"))
        return new QPushButton(QStringLiteral("Button"));
    if (type == QLatin1String("QToolButton"))
        return new QToolButton;
    if (type == QLatin1String("QSlider"))
        return new QSlider(Qt::Horizontal);
    if (type == QLatin1String("QProgressBar"))
        return new QProgressBar;
    if (type == QLatin1String("QLineEdit"))
        return new QLineEdit(QStringLiteral("text"));
    // A splitter has a handle only between two children, so both labels are needed for the handle
    // to be drawn.
    if (type == QLatin1String("QSplitter")) {
        auto* splitter = new QSplitter(Qt::Vertical);
        splitter->addWidget(new QLabel(QStringLiteral("a")));
        splitter->addWidget(new QLabel(QStringLiteral("b")));
        return splitter;
    }
    if (type == QLatin1String("QDialog"))
        return new QDialog;
    // Also the answer for an empty type, which is what a selector without a class, such as #Name,
    // passes in.
    return new QFrame;
}

// Red and green are each compared with blue, so 40,44,42 counts as grey while the accent's strong
// blue does not.
bool is_grey(QRgb pixel)
{
    return std::abs(qRed(pixel) - qBlue(pixel)) <= 3 && std::abs(qGreen(pixel) - qBlue(pixel)) <= 3;
}

// Counts pixels of the check-box indicator that are accent-coloured and that are (nearly) white.
std::pair<int, int> indicator_inks(QCheckBox& box)
{
    // The window is grabbed rather than the box, so the background behind the box is painted too;
    // the copy then cuts out the box's own rectangle.
    const QImage image = box.window()->grab().toImage().copy(QRect(box.mapTo(box.window(), QPoint()), box.size()));
    int accent = 0, white = 0;
    // At a device pixel ratio of 1 the scan covers at most 20 by 20 pixels in the top left corner,
    // clipped to the image.
    const int side = 16 * int(box.devicePixelRatio());
    for (int y = 0; y < std::min(side + 4, image.height()); ++y) {
        for (int x = 0; x < std::min(side + 4, image.width()); ++x) {
            const QRgb pixel = image.pixel(x, y);
            accent += close_to(pixel, QColor(theme::ACCENT).rgb());
            white += qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
        }
    }
    return {accent, white};
}

}  // namespace

// A sheet set on the application reaches the widgets of later cases, so the cases that do this
// clear it at their end; others style only their own holder.
class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void tick_image()
    {
        QTemporaryDir temp;
        // Neither of the two nested folders exists yet, so the call has to create both, and the
        // spaces check that the path is passed on unaltered.
        const QString folder = temp.filePath(QStringLiteral("a folder with spaces/vellumo-ui"));
        const QString tick = theme::_tick_png(folder);
        QCOMPARE(tick, QString(folder + QStringLiteral("/tick.png")));
        QImageReader reader(tick);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(42, 42));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(image.pixel(18, 30), qRgba(255, 255, 255, 255));  // the bend of the mark
        QCOMPARE(image.pixel(25, 21), qRgba(255, 255, 255, 255));  // on the long stroke
        QCOMPARE(qAlpha(image.pixel(18, 20)), 0);                   // inside the angle

        QVERIFY(!theme::TICK().isEmpty());
        // The path ends up inside a url in the style sheet, where a backslash would begin an
        // escape.
        QVERIFY(!theme::TICK().contains(QLatin1Char('\\')));
        QCOMPARE(QImage(theme::TICK()).size(), QSize(42, 42));
    }

    // The parent of the wanted folder is an ordinary file, so creating the folder fails whatever
    // the user's permissions are. The failure must come back as an empty path.
    void tick_unwritable()
    {
        QTemporaryDir temp;
        QFile blocker(temp.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(theme::_tick_png(blocker.fileName() + QStringLiteral("/vellumo-ui")), QString());
    }

    void placeholders_filled()
    {
        // Matches names in capitals, digits and underscores between two @ signs; when one is left
        // in the sheet, the failure message prints the first.
        static const QRegularExpression placeholder(QStringLiteral("@[A-Z0-9_]+@"));
        QVERIFY2(!theme::QSS().contains(placeholder), qPrintable(placeholder.match(theme::QSS()).captured()));
        QVERIFY(theme::QSS().contains(QStringLiteral("image: url(\"%1\");").arg(theme::TICK())));
        QVERIFY(theme::QSS().contains(QLatin1String("rgba(100, 92, 255, 0.24)")));
        QVERIFY(theme::QSS().contains(QLatin1String("max-height: 29px")));
        // Without an image path the whole declaration must be gone, not just its url.
        QVERIFY(!theme::_style_sheet(QString()).contains(QLatin1String("image: url(")));
    }

    // Qt says nothing about a sheet it cannot read; a widget for every object name it styles, shown and drawn,
    // makes it parse every rule.
    void parses_for_every_object_name()
    {
        // Group 1 is the optional class and group 2 the object name: QPushButton#Primary gives the
        // key Primary with the value QPushButton.
        static const QRegularExpression selector(QStringLiteral("(Q[A-Za-z]+)?#([A-Za-z0-9_]+)"));
        QHash<QString, QString> names;
        for (const QRegularExpressionMatch& match : selector.globalMatch(theme::QSS())) {
            // The first class found for a name stays; a name seen so far only without a class
            // takes one from a later selector.
            if (!names.contains(match.captured(2)) || names.value(match.captured(2)).isEmpty())
                names.insert(match.captured(2), match.captured(1));
        }
        // Guards against a pattern that finds next to nothing, with which the loop below would
        // pass without testing much.
        QVERIFY(names.size() > 80);

        style_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        qApp->setStyleSheet(theme::QSS());
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        for (auto name = names.cbegin(); name != names.cend(); ++name) {
            QWidget* widget = widget_for(name.value());
            widget->setObjectName(name.key());
            // These are set before the window is shown, so rules that select on a property value
            // already apply when the widgets are first polished.
            for (const char* property : {"tone", "on", "off", "picked", "muot"})
                widget->setProperty(property, property == QByteArray("tone") ? QVariant(QStringLiteral("ok"))
                                                                            : QVariant(true));
            // A dialog is a window of its own; adding it to the layout would make it a child of
            // this one.
            if (!qobject_cast<QDialog*>(widget))
                column->addWidget(widget);
        }
        auto* check = new QCheckBox(QStringLiteral("check"));
        check->setChecked(true);
        column->addWidget(check);
        auto* combo = new QComboBox;
        combo->setEditable(true);
        combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
        column->addWidget(combo);
        auto* list = new QListWidget;
        list->addItems({QStringLiteral("one"), QStringLiteral("two")});
        column->addWidget(list);
        auto* scroll = new QScrollArea;
        // The label is taller than the 40 pixels given to the area, so a vertical scroll bar
        // appears and its rules are used.
        scroll->setWidget(new QLabel(QStringLiteral("tall\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n")));
        scroll->setFixedHeight(40);
        column->addWidget(scroll);
        window.show();
        // Grabbing paints at once, without waiting for the event loop, so any warnings arrive
        // while the handler is still installed.
        window.grab();
        QMenu menu;
        menu.addAction(QStringLiteral("item"));
        menu.addSeparator();
        menu.grab();
        QMessageBox box(QMessageBox::Information, QStringLiteral("title"), QStringLiteral("text"), QMessageBox::Ok);
        box.grab();
        // The old handler goes back before the check, because a failing check returns from the
        // function at once.
        qInstallMessageHandler(previous);
        qApp->setStyleSheet(QString());  // the other cases set their own sheet
        QVERIFY2(style_warnings.isEmpty(), qPrintable(style_warnings.join(QLatin1Char('\n'))));
    }

    void checked_box_shows_the_mark()
    {
        // The round without an image proves that the white pixels come from the mark: the accent
        // fill must appear in both rounds, the white only in the first.
        for (const bool with_tick : {true, false}) {
            QWidget holder;
            holder.setStyleSheet(theme::_style_sheet(with_tick ? theme::TICK() : QString()));
            auto* box = new QCheckBox(&holder);  // no label: its white text would pass for the mark
            holder.show();
            const auto [accent_off, white_off] = indicator_inks(*box);
            QCOMPARE(accent_off, 0);
            box->setChecked(true);
            const auto [accent, white] = indicator_inks(*box);
            QVERIFY(accent > 50);
            QCOMPARE(white > 10, with_tick);
        }
    }

    void disabled_slider_is_grey()
    {
        QWidget holder;
        holder.setStyleSheet(theme::QSS());
        auto* slider = new QSlider(Qt::Horizontal, &holder);
        slider->setRange(0, 100);
        slider->setValue(80);
        slider->setFixedSize(200, 20);
        holder.show();
        // At 80 of 100 on a 200 pixel wide slider the handle is far to the right, so x = 30 lies
        // on the filled part.
        const QPoint filled(30, 10);
        QVERIFY(close_to(pixels::at(*slider, filled), QColor(theme::ACCENT).rgb()));
        slider->setEnabled(false);
        QVERIFY(is_grey(pixels::at(*slider, filled)));
        // The disabled fill lies on the disabled groove.
        const QColor groove = over(QColor(theme::BG), Qt::white, 0.07);
        QVERIFY(close_to(pixels::at(*slider, filled), over(groove, Qt::white, 0.13), 4));
    }

    // Selectors on a dynamic property are evaluated when a widget is polished, so setting the
    // property alone leaves the old look. Code that switches "on" has to unpolish and polish the
    // tile afterwards.
    void preset_needs_a_repolish()
    {
        QWidget holder;
        holder.setStyleSheet(theme::QSS());
        auto* tile = new QFrame(&holder);
        tile->setObjectName(QStringLiteral("Preset"));
        tile->setFixedSize(120, 60);
        holder.show();
        const QPoint inside(60, 30);
        const QRgb plain = over(QColor(theme::BG), Qt::white, 0.05);
        QVERIFY(close_to(pixels::at(*tile, inside), plain));

        tile->setProperty("on", true);
        // Still the plain colour: the new property value has not been applied yet.
        QVERIFY(close_to(pixels::at(*tile, inside), plain));
        tile->style()->unpolish(tile);
        tile->style()->polish(tile);
        QVERIFY(close_to(pixels::at(*tile, inside), over(QColor(theme::BG), QColor(theme::ACCENT), 0.18)));
    }

    void primary_button_colours()
    {
        QWidget holder;
        holder.setStyleSheet(theme::QSS());
        auto* button = new QPushButton(QStringLiteral("Copy"), &holder);
        button->setObjectName(QStringLiteral("Primary"));
        holder.show();
        // Three pixels from the left at half height is inside the button but clear of its centred
        // text.
        const QPoint edge(3, button->height() / 2);
        QVERIFY(close_to(pixels::at(*button, edge), QColor(theme::ACCENT).rgb()));
        button->setEnabled(false);
        QVERIFY(close_to(pixels::at(*button, edge), over(QColor(theme::BG), Qt::white, 0.07)));
    }

    // An unavailable item reads faint and stays dark under the pointer; an available one lights up in the accent.
    void menu_items_show_their_state()
    {
        qApp->setStyleSheet(theme::QSS());
        QMenu menu;
        QAction* open = menu.addAction(QStringLiteral("Open Video…"));
        QAction* reset = menu.addAction(QStringLiteral("Reset All Adjustments"));
        reset->setEnabled(false);
        // Unlike exec, popup returns at once, so the test can go on while the menu is open.
        menu.popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // The brightest ink of an item's text, and the colour at its left padding.
        const auto inks = [&menu](QAction* action) {
            // Grabs the menu anew on each call, so the result shows the item that is active at
            // that moment.
            const QImage image = menu.grab().toImage();
            const QRect item = menu.actionGeometry(action);
            int brightest = 0;
            for (int y = item.top(); y <= item.bottom(); ++y)
                for (int x = item.left(); x <= item.right(); ++x)
                    brightest = std::max(brightest, qGray(image.pixel(x, y)));
            return std::pair{brightest, image.pixel(item.left() + 4, item.center().y())};
        };
        const QColor panel(theme::PANEL_2);

        const auto [off_ink, off_back] = inks(reset);
        // Text is lighter than the panel, so the brightest grey in the item is that of its text; 2
        // levels are allowed above the faint colour.
        QVERIFY2(off_ink <= qGray(QColor(theme::TEXT_FAINT).rgb()) + 2, qPrintable(QString::number(off_ink)));
        QVERIFY(close_to(off_back, panel.rgb()));
        const auto [on_ink, on_back] = inks(open);
        QVERIFY(on_ink > 240);
        QVERIFY(close_to(on_back, panel.rgb()));

        // Makes the item active as hovering would, without depending on a real pointer.
        menu.setActiveAction(open);
        QVERIFY(close_to(inks(open).second, QColor(theme::ACCENT).rgb()));
        menu.setActiveAction(reset);
        QVERIFY(close_to(inks(reset).second, panel.rgb()));
        menu.close();
        qApp->setStyleSheet(QString());
    }
};

// Widgets and qApp need a full application object, which this macro creates.
QTEST_MAIN(TestTheme)
#include "test_theme.moc"
