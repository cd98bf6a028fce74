#pragma once

#include <QFont>
#include <QString>

class QAbstractButton;
class QColor;
class QApplication;
class QLabel;
class QWidget;

namespace tilva::ui {

// Loads the bundled resources, registers the Geist font (the system sans stays when it cannot be
// loaded), makes it the application font and installs the style sheet over the Fusion style.
// Called once at start, after the QApplication exists, before any widget is made.
void applyTheme(QApplication &app);
// The same in two halves, so that the first can go on while the system's font configuration is
// still being read: the style, the palette and the style sheet; then the fonts.
void applyThemeStyle(QApplication &app);
void applyThemeFonts(QApplication &app);

// The bundled resources (fonts, icons, theme.qss) linked into tilva_ui; safe to call often.
void ensureResources();

// theme.qss with its "@name" colours replaced by the palette's values.
QString themeStyleSheet();

// "Geist" once applyTheme registered it, otherwise the system's sans-serif family.
QString uiFontFamily();
bool isGeistLoaded();

// The look of a button; theme.qss draws each variant (property "variant").
enum class ButtonVariant { Primary, Secondary, Outline, Ghost, Destructive, Link };
void setButtonVariant(QAbstractButton *button, ButtonVariant variant);

// The typographic role of a label (property "textRole"). Captions are not upper-cased by the
// style sheet: pass the text in capitals where a screen shows a label in capitals.
enum class TextRole { Display, Title, Heading, Subheading, Body, Muted, Caption, Figure, Error };
void setTextRole(QLabel *label, TextRole role);

// A label of its own size, weight and colour on a transparent background.
QLabel *makeLabel(const QString &text, int pixelSize, QFont::Weight weight, const QColor &color,
                  QWidget *parent);

// A rounded white card with a thin border (property "card").
void makeCard(QWidget *widget);
// The pale emerald-to-teal background of full-screen views (property "surface").
void makeGradientBackground(QWidget *widget);
// Marks a field whose input was refused: red border until cleared (property "invalid").
void setInvalid(QWidget *field, bool invalid);

// Re-applies the style sheet after a dynamic property changed. A widget not yet shown needs
// nothing: it reads its style when it is first shown.
void repolish(QWidget *widget);

} // namespace tilva::ui
