#include "ui/hyper_link.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/seams.h"
#include "ui/qt_seams.h"

namespace {

// The text's margin: one pixel left of it, and the size it asks for leaves
// three pixels beside and below the text.
constexpr int kTextLeft = 1;
constexpr int kPadding = 3;

QFont linkFont(QFont font) {
    font.setFamily("Arial");
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace

CHyperLink::CHyperLink(const QString& text, QWidget* parent)
    : QLabel(parent), opener_(&desktopWebPageOpener()) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(linkFont(font()));
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setToolTipDuration(1600);
    fitToText();
}

void CHyperLink::SetTooltipText(const std::string& text) {
    linkText_ = text;
    setToolTip(QString::fromStdString(text));
}

int CHyperLink::OpenUrl() {
    // Only web addresses go to the browser: a link text may be a plain word.
    if (!openOnClick_ || !IsWebAddress(linkText_) || !opener_) return -1;
    return opener_->openWebPage(linkText_, {}) ? 0 : -1;
}

QColor CHyperLink::TextColour() const {
    if (!isEnabled()) return palette().color(QPalette::Disabled, QPalette::WindowText);
    if (hovering_) return pressed_ ? kPressedColour : kHoverColour;
    return kNormalColour;
}

QString CHyperLink::shownText() const {
    QString shown = text();
    while (shown.endsWith('\n')) shown.chop(1);
    return shown;
}

QSize CHyperLink::sizeHint() const {
    const QSize textSize = fontMetrics().size(Qt::TextSingleLine, shownText());
    return {textSize.width() + 2 * kPadding, textSize.height() + kPadding};
}

void CHyperLink::fitToText() { resize(sizeHint()); }

void CHyperLink::paintEvent(QPaintEvent*) {
    // A new text refits the link, its top-left corner kept; the resize
    // brings its own paint.
    if (size() != sizeHint()) return fitToText();
    QPainter painter(this);
    const QColor colour = TextColour();
    const QString shown = shownText();
    const QFontMetrics metrics = fontMetrics();
    painter.setPen(colour);
    painter.drawText(kTextLeft, metrics.ascent(), shown);
    // The underline shows only while the link reacts to the mouse.
    if (hovering_ && isEnabled()) {
        const int y = metrics.height() - 1;
        painter.drawLine(kTextLeft, y, kTextLeft + metrics.horizontalAdvance(shown), y);
    }
}

void CHyperLink::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void CHyperLink::leaveEvent(QEvent*) {
    // While pressed the mouse is held by the link; moves decide hovering.
    if (pressed_) return;
    hovering_ = false;
    update();
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    pressed_ = true;
    hovering_ = true;
    update();
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != hovering_) {
        hovering_ = inside;
        update();
    }
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QLabel::mouseReleaseEvent(event);
    pressed_ = false;
    hovering_ = rect().contains(event->position().toPoint());
    update();
    if (!hovering_ || !isEnabled()) return;
    OpenUrl();
    emit clicked();
}

void CHyperLink::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) fitToText();
    if (event->type() == QEvent::EnabledChange) update();
    QLabel::changeEvent(event);
}
