// The progress pill: a spinner, a text and an optional number, floated over the video's corner while a GIF is built.
#pragma once

#include <QFrame>

class QLabel;

namespace widgets {

class VongQuay;

class TheDangChay : public QFrame {
    Q_OBJECT

public:
    static constexpr int CAO = 32;  // height

    explicit TheDangChay(QWidget* parent = nullptr);

    // Sets the text and the number; an empty number hides its label. The pill then takes its content's width.
    void dat(const QString& text, const QString& so = QString());

    VongQuay* vong;
    QLabel* lbl;
    QLabel* lbl_so;
};

}  // namespace widgets
