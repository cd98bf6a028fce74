/*
 * Gives the application its look: the bundled resources are registered first, then come the Fusion
 * style, a palette and theme.qss with its colour names filled in, and after these the Geist faces.
 * The family found at registration is kept in one file-wide string that the font queries read. The
 * helpers for screens set dynamic properties that the style sheet selects on, then have the widget
 * restyled if it was already polished. An application-wide event filter that makes Enter press
 * buttons goes in together with the style.
 */
#include "ui/frame/Theme.h"

#include "common/Logger.h"
#include "ui/frame/Palette.h"
#include "ui/frame/WheelRule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QRegularExpression>
#include <QResource>
#include <QStyle>
#include <QStyleFactory>

#include <mutex>

// The resource initialiser is declared by the macro at namespace scope; it cannot live inside ours.
static void initTilvaResources()
{
    // Naming the initialiser here also makes the linker keep the resource data, which it could
    // otherwise drop from a static library.
    Q_INIT_RESOURCE(resources);
}

namespace tilva::ui {

namespace {

// Empty until a Geist face has been registered, and still empty when none could be; uiFontFamily()
// then falls back to the system font.
QString g_fontFamily;

const char *const kFontFiles[] = {
    ":/fonts/Geist-Regular.ttf",
    ":/fonts/Geist-Medium.ttf",
    ":/fonts/Geist-SemiBold.ttf",
    ":/fonts/Geist-Bold.ttf",
};

// The bytes of a font file among the resources. A file stored as it is (fonts do not shrink
// enough to be packed) is used in place, in the program's own pages: Qt keeps these bytes and
// opens the faces from them, where a file name would have it read the whole file at the
// registration and again for every face it opens.
QByteArray fontFileBytes(const QString &path)
{
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    // Packed data has to be expanded into a buffer that the returned array owns.
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return resource.uncompressedData();
    // fromRawData() does not copy, so the array is valid only as long as the resource stays
    // registered.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                   static_cast<qsizetype>(resource.size()));
}

QString registerGeist()
{
    QString family;
    for (const char *file : kFontFiles) {
        const QByteArray bytes = fontFileBytes(QString::fromLatin1(file));
        // An absent file gives empty bytes and takes the same -1 that Qt answers for data it
        // cannot read, so both cases end in the warning below.
        const int id = bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(bytes);
        if (id < 0) {
            common::logger().warn("Police non chargée", file);
            continue;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // One usable face is enough: if Regular fails and Medium loads, the family is still
        // "Geist". Faces that report another family name leave the result empty.
        if (family.isEmpty() && families.contains(QStringLiteral("Geist")))
            family = QStringLiteral("Geist");
    }
    return family;
}

QPalette themePalette()
{
    QPalette p;
    p.setColor(QPalette::Window, palette::white);
    p.setColor(QPalette::WindowText, palette::foreground);
    p.setColor(QPalette::Base, palette::white);
    p.setColor(QPalette::AlternateBase, palette::slate50);
    p.setColor(QPalette::Text, palette::foreground);
    p.setColor(QPalette::PlaceholderText, palette::slate400);
    p.setColor(QPalette::Button, palette::white);
    p.setColor(QPalette::ButtonText, palette::foreground);
    p.setColor(QPalette::BrightText, palette::white);
    p.setColor(QPalette::Highlight, palette::primary);
    p.setColor(QPalette::HighlightedText, palette::white);
    p.setColor(QPalette::Link, palette::primary);
    p.setColor(QPalette::LinkVisited, palette::emerald800);
    p.setColor(QPalette::ToolTipBase, palette::slate900);
    p.setColor(QPalette::ToolTipText, palette::white);
    p.setColor(QPalette::Light, palette::white);
    p.setColor(QPalette::Midlight, palette::slate100);
    p.setColor(QPalette::Mid, palette::slate300);
    p.setColor(QPalette::Dark, palette::slate500);
    p.setColor(QPalette::Shadow, palette::slate700);
    // setColor() without a group writes all the groups, so these greyed texts must come after the
    // calls above or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, palette::slate400);
    return p;
}

QString cssColor(const QColor &c)
{
    // Opaque colours are written as "#rrggbb", which has no room for alpha; the others keep theirs
    // on the 0 to 255 scale.
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

void setStyleProperty(QWidget *widget, const char *name, const QString &value)
{
    if (!widget)
        return;
    // Changing a property does not by itself make Qt match the style sheet's property selectors
    // again, hence the repolish after it.
    widget->setProperty(name, value);
    repolish(widget);
}

} // namespace

void ensureResources()
{
    // Several entry points call this in whatever order they run; the flag lets the initialiser run
    // a single time, even across threads.
    static std::once_flag once;
    std::call_once(once, [] { initTilvaResources(); });
}

QString themeStyleSheet()
{
    ensureResources();
    QFile file(QStringLiteral(":/theme.qss"));
    // On failure the empty text still reaches setStyleSheet(), which leaves the Fusion style with
    // the palette alone.
    if (!file.open(QIODevice::ReadOnly)) {
        common::logger().error("Feuille de style introuvable", ":/theme.qss");
        return {};
    }
    const QString source = QString::fromUtf8(file.readAll());

    // The match takes the whole run of letters and digits, so "@emerald500" is never read as
    // "@emerald50" followed by a 0.
    static const QRegularExpression token(QStringLiteral("@([A-Za-z][A-Za-z0-9]*)"));
    QString out;
    out.reserve(source.size());
    qsizetype last = 0;
    auto it = token.globalMatch(source);
    while (it.hasNext()) {
        const auto match = it.next();
        // Copies the text between two names. For "color: @emerald600;" the match covers 7 to 18:
        // "color: " is copied, "#059669" is added, and the closing ";" comes from the copy after
        // the loop.
        out += QStringView(source).mid(last, match.capturedStart() - last);
        const QColor color = palette::named(match.captured(1));
        if (color.isValid()) {
            out += cssColor(color);
        } else {
            // An unknown name is left in the text as written, so one misspelling costs a warning
            // and not the whole sheet.
            common::logger().warn("Couleur inconnue dans la feuille de style",
                                  match.captured(0).toStdString());
            out += match.captured(0);
        }
        last = match.capturedEnd();
    }
    out += QStringView(source).mid(last);
    return out;
}

void applyTheme(QApplication &app)
{
    applyThemeStyle(app);
    applyThemeFonts(app);
}

namespace {

// Enter and Return on a focused button press it, as Space does, on every screen and in every
// dialog: a shop's keyboard user reaches for Enter.
class EnterPressesButtons final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Enter on the numeric pad carries KeypadModifier and must still count; combinations such
        // as Ctrl+Enter pass through untouched.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // The filter sees the events of every object in the application, so anything but a
        // focused, enabled and visible button goes on to its normal handling.
        if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        // Holding the key down presses once: the repeats are swallowed without a click.
        if (!key->isAutoRepeat())
            button->click();
        // The event ends here, so the button does not handle the same key again. The click may
        // have destroyed the button, which is why nothing reads it afterwards.
        return true;
    }
};

} // namespace

void applyThemeStyle(QApplication &app)
{
    ensureResources();
    const QString filterName = QStringLiteral("EnterPressesButtons");
    // The filter is a child of the application and is found again by its name, so a second call
    // adds no other one.
    if (!app.findChild<QObject *>(filterName, Qt::FindDirectChildrenOnly)) {
        auto *filter = new EnterPressesButtons(&app);
        filter->setObjectName(filterName);
        app.installEventFilter(filter);
    }
    WheelRule::install(app);
    // The application takes ownership of the style; if Fusion cannot be created, the current style
    // stays.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(themePalette());
    app.setStyleSheet(themeStyleSheet());
}

void applyThemeFonts(QApplication &app)
{
    ensureResources();
    // Faces are registered once; after a failure the family is still empty, so the next call tries
    // again.
    if (g_fontFamily.isEmpty())
        g_fontFamily = registerGeist();

    // Asked for after the registration, since before it the answer would be the system's family.
    QFont font(uiFontFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(14);
    app.setFont(font);
}

QString uiFontFamily()
{
    if (!g_fontFamily.isEmpty())
        return g_fontFamily;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

bool isGeistLoaded()
{
    return !g_fontFamily.isEmpty();
}

void repolish(QWidget *widget)
{
    // A widget not yet polished reads its style when it is first shown; polishing it now as
    // well would match the whole style sheet against it twice.
    if (!widget || !widget->testAttribute(Qt::WA_WState_Polished))
        return;
    // Unpolish and polish make the style match its rules against the new property values; update()
    // then repaints with the result.
    QStyle *style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    widget->update();
}

void setButtonVariant(QAbstractButton *button, ButtonVariant variant)
{
    static const char *const names[]
        = {"primary", "secondary", "outline", "ghost", "destructive", "link"};
    // The names follow the order of ButtonVariant, whose value is the index: Outline is 2 and
    // gives "outline". A new variant needs its name at the same place.
    setStyleProperty(button, "variant", QString::fromLatin1(names[static_cast<int>(variant)]));
}

void setTextRole(QLabel *label, TextRole role)
{
    static const char *const names[] = {"display", "title",   "heading", "subheading", "body",
                                        "muted",   "caption", "figure",  "error"};
    // Same rule as for the buttons, in the order of TextRole: Figure is 7 and gives "figure".
    setStyleProperty(label, "textRole", QString::fromLatin1(names[static_cast<int>(role)]));
}

QLabel *makeLabel(const QString &text, int pixelSize, QFont::Weight weight, const QColor &color,
                  QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Starts from the label's current font, so the family is kept and only size and weight change.
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

void makeCard(QWidget *widget)
{
    if (!widget)
        return;
    // Lets a custom QWidget subclass paint the background the style sheet gives it. This call
    // needs the null check above; setStyleProperty() has its own.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    setStyleProperty(widget, "card", QStringLiteral("true"));
}

void makeGradientBackground(QWidget *widget)
{
    if (!widget)
        return;
    widget->setAttribute(Qt::WA_StyledBackground, true);
    setStyleProperty(widget, "surface", QStringLiteral("gradient"));
}

void setInvalid(QWidget *field, bool invalid)
{
    // Clearing writes "false" and does not remove the property, so a selector has to test the
    // value and not its mere presence.
    setStyleProperty(field, "invalid", invalid ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace tilva::ui
