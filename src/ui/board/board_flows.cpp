// The window's side of the clip board: opening it, and copying, saving and dropping its GIFs. The window owns
// the clip list and the files; the panel only shows them.
#include "ui/main_window.h"

#include "ui/batch/batch_panel.h"

#include "platform/clipboard.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "ui/alert.h"
#include "ui/file_copy.h"
#include "ui/unique_path.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolButton>

namespace app {

void MainWindow::_wire_board()
{
    connect(board, &board::ClipboardPanel::copy_again, this, &MainWindow::_board_copy);
    connect(board, &board::ClipboardPanel::save_as, this, &MainWindow::_board_save);
    connect(board, &board::ClipboardPanel::remove, this, &MainWindow::_board_remove);
    connect(board, &board::ClipboardPanel::clear_all, this, &MainWindow::_board_clear);
}

void MainWindow::_open_board()
{
    // A hidden board is refilled by its toggle, made for the width it is about to have.
    if (board->isHidden())
        _toggle_board(true);
    else
        board->refill(clips);
    btn_board_tgl->setChecked(true);
}

void MainWindow::show_board()
{
    if (_batch_takes_board())
        return;
    if (export_thread) {
        _huy_ngay();
        return;
    }
    if (!info) {
        _open_board();
        return;
    }
    copy_gif([this] { _open_board(); }, true);
}

void MainWindow::_board_copy(const board::Clip& clip)
{
    const clipboard::CopyResult copied = clipboard::copy_gif(clip.path);
    if (!copied.ok) {
        alert(this, i18n::t(QStringLiteral("dyn.copy_failed"), {{QStringLiteral("err"), copied.error}}));
        return;
    }
    _clipboard_file = clip.path;
    toast(i18n::t(QStringLiteral("dyn.recopied"), {{QStringLiteral("name"), clip.name}}));
}

void MainWindow::_board_save(board::Clip clip)
{
    const QString start = unique_path(QDir(settings::out_dir()).filePath(clip.name));
    const QString chosen = QFileDialog::getSaveFileName(this, i18n::t(QStringLiteral("dlg.save_gif")), start,
                                                        QStringLiteral("GIF (*.gif)"));
    if (chosen.isEmpty())
        return;
    const QString error = copy_file(clip.path, chosen);
    if (!error.isEmpty()) {
        alert(this, i18n::t(QStringLiteral("dyn.write_failed"), {{QStringLiteral("err"), error}}));
        return;
    }
    settings::remember_dir(chosen);
    toast(i18n::t(QStringLiteral("dyn.saved"), {{QStringLiteral("name"), QFileInfo(chosen).fileName()}}));
}

void MainWindow::_board_remove(const board::Clip& clip)
{
    const QString path = clip.path;  // the clip may live in the list about to lose it
    if (clip.movie)
        clip.movie->stop();
    clips.removeIf([&path](const board::Clip& entry) { return entry.path == path; });
    QFile::remove(path);
    board->refill(clips);
}

void MainWindow::_board_clear()
{
    const QList<board::Clip> all = clips;
    for (const board::Clip& clip : all)
        _board_remove(clip);
    toast(i18n::t(QStringLiteral("msg.board_cleared")));
}

}  // namespace app
