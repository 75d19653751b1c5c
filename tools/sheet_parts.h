// Small builders shared by the sheets: named widgets and captioned rows.
#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace sheet {

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A row appended to `column`, opened by a faint caption.
inline QHBoxLayout* row(QVBoxLayout* column, const QString& title)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* label = named(new QLabel(title), "Faint");
    label->setFixedWidth(90);
    line->addWidget(label);
    column->addLayout(line);
    return line;
}

}  // namespace sheet
