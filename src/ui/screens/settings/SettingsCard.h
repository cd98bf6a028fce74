#pragma once

#include "ui/frame/Icons.h"

#include <QString>

class QFrame;
class QVBoxLayout;
class QWidget;

namespace tilva::ui {

// A field of the settings with its label above it; the label also names the field for the
// screen reader.
QWidget *labelledField(const QString &label, QWidget *field, QWidget *parent);

// Makes `card` one of the settings' cards, its icon, heading and note on top, and answers the
// layout its fields go into.
QVBoxLayout *makeSettingsCard(QFrame *card, Icon icon, const QString &heading, const QString &note);

} // namespace tilva::ui
