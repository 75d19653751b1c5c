#include "answer_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace answer_dialogs {

std::optional<QString> with_save_dialog(const std::function<void()>& action, const QString& path)
{
    std::optional<QString> proposed;
    QPointer<QWidget> answered;  // each box is answered once, though the answer arrives later
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == answered)
            return;
        answered = modal;
        // The dialog's own question about replacing an existing file: yes.
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && qobject_cast<QFileDialog*>(box->parentWidget())) {
            QMetaObject::invokeMethod(box->button(QMessageBox::Yes), &QAbstractButton::click, Qt::QueuedConnection);
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        proposed = dialog->selectedFiles().value(0);
        if (path.isEmpty()) {
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
            return;
        }
        // What the user typed: the name field's text, whatever the dialog would make of it.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        // Queued: accepting may ask about replacing a file in a loop of its own, which this timer must answer.
        QMetaObject::invokeMethod(static_cast<QDialog*>(dialog), &QDialog::accept, Qt::QueuedConnection);
    });
    poll.start();
    action();
    return proposed;
}

QStringList alerts_during(const std::function<void()>& action)
{
    QStringList texts;
    QPointer<QWidget> answered;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box != answered && box->isVisible() && !qobject_cast<QFileDialog*>(box->parentWidget())) {
            answered = box;
            texts.append(box->informativeText());
            QMetaObject::invokeMethod(box, &QDialog::accept, Qt::QueuedConnection);
        }
    });
    poll.start();
    action();
    return texts;
}

}  // namespace answer_dialogs
