#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <vector>

namespace tilva::ui {

// The bundled line icons (Lucide, ISC licence), one SVG each in assets/icons/.
enum class Icon {
    ArrowLeft,
    ArrowRight,
    RefreshCw,
    Check,
    CircleCheck,
    CircleAlert,
    CircleX,
    WifiOff,
    Wifi,
    X,
    Store,
    User,
    UserPlus,
    Users,
    LogOut,
    LogIn,
    ShoppingCart,
    Package,
    PackagePlus,
    PackageX,
    ChartColumn,
    ChartLine,
    History,
    Settings,
    Search,
    Plus,
    Minus,
    Trash2,
    Pencil,
    Upload,
    Camera,
    Image,
    ImagePlus,
    Download,
    FileText,
    Share2,
    Copy,
    Printer,
    Banknote,
    Smartphone,
    CreditCard,
    Wallet,
    Coins,
    TriangleAlert,
    Info,
    Calendar,
    CalendarDays,
    Clock,
    TrendingUp,
    TrendingDown,
    DollarSign,
    Receipt,
    Lock,
    Eye,
    EyeOff,
    LoaderCircle,
    ChevronDown,
    ChevronLeft,
    ChevronRight,
    Tag,
    ScanBarcode,
    Mail,
    Phone,
    MapPin,
    Building2,
    Hash,
    RotateCcw,
    Save,
    Shield,
    ShieldCheck,
    Filter,
    LayoutGrid,
};

inline constexpr int kIconCount = static_cast<int>(Icon::LayoutGrid) + 1;

// The file name of an icon without ".svg" ("arrow-left").
QString iconName(Icon icon);
// The icon of a file name; also takes the older Lucide names "alert-circle", "bar-chart-3" and
// "loader-2". False when the name is unknown.
bool iconFromName(const QString &name, Icon *out);

// The icon drawn in `color` at the requested logical size and device-pixel ratio; every stroke
// that the SVG draws in currentColor takes the colour. Cached.
QPixmap iconPixmap(Icon icon, const QColor &color, QSize logicalSize, qreal devicePixelRatio);

// One icon as a screen shows it: in which colour, at which logical size.
struct IconRequest
{
    Icon icon;
    QColor color;
    QSize logicalSize;
};

// Draws these icons on a worker thread at the given ratio, so that the screen about to be
// built finds them ready: iconPixmap takes a prepared icon, waits for one the worker is
// drawing, and draws one itself that the worker has not reached yet. Icons already cached are
// skipped.
void prepareIcons(const std::vector<IconRequest> &icons, qreal devicePixelRatio);

// How many icons iconPixmap has drawn itself, on the calling thread, since the start.
int iconsDrawnInPlace();

// A QIcon that renders the SVG afresh at whatever size and ratio it is asked for, so it stays sharp
// at 100 % and 200 %. The disabled mode uses `disabledColor` (by default the colour at half
// opacity).
QIcon themedIcon(Icon icon, const QColor &color, const QColor &disabledColor = {});

// A PNG bundled in the program (":/logo-icon.png"), read as PNG. Read any other way, it would
// first be offered to every image-format plugin, each loaded with its libraries to say whether
// it reads PNG. A null image when it cannot be read.
QImage bundledPng(const QString &resource);

} // namespace tilva::ui
