/*
 * Polls from a 10 ms timer, which the dialog's own event loop keeps firing, until a wanted dialog
 * is visible, the deadline passes or another test is running. The unfiltered form forwards to the
 * filtered one with a predicate that accepts whatever is shown.
 */
#include "modal.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace modal {

namespace {

QByteArray running_test()
{
    return QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
}

}  // namespace

QObject* when_shown(std::function<void(QWidget* dialog)> act, int timeout_ms)
{
    return when_shown_if([](QWidget*) { return true; }, std::move(act), timeout_ms);
}

QObject* when_shown_if(std::function<bool(QWidget* dialog)> wanted, std::function<void(QWidget* dialog)> act,
                       int timeout_ms)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    const auto deadline = std::make_shared<QDeadlineTimer>(timeout_ms);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, wanted = std::move(wanted), act = std::move(act), deadline, owner = running_test()] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (running_test() != owner) {
            poll->deleteLater();
            poll->stop();
        } else if (dialog && dialog->isVisible() && wanted(dialog)) {
            // Stopped before acting: `act` may run an event loop of its own, and a timer still
            // ticking there would call it a second time.
            poll->deleteLater();
            poll->stop();
            act(dialog);
        } else if (deadline->hasExpired()) {
            poll->deleteLater();
            poll->stop();
        }
    });
    poll->start();
    return poll;
}

}  // namespace modal
